#pragma once

#include "platform/async/Uuid.h"

namespace tidewell::sync {

// Names one connection attempt; a new random (version 4) UUID each time.
struct SessionId {
    platform::Uuid uuid;

    friend bool operator==(const SessionId&, const SessionId&) = default;
};

}  // namespace tidewell::sync
