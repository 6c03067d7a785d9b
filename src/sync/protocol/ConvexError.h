#pragma once

#include "sync/protocol/Value.h"

#include <string>

namespace tidewell::sync {

// An application error raised by a backend function, with its data. Its
// display text is the message alone.
struct ConvexError {
    std::string message;
    Value data;

    friend bool operator==(const ConvexError&, const ConvexError&) = default;
};

}  // namespace tidewell::sync
