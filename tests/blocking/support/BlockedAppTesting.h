#pragma once

#include "blocking/apps/MacBlockedApp.h"

#include <optional>
#include <string>
#include <utility>

namespace tidewell {

// An app chosen for blocking, known by its bundle identifier and name alone.
inline MacBlockedApp blockedApp(std::string bundleIdentifier, std::string displayName = "App") {
    return {std::move(bundleIdentifier), std::move(displayName), std::nullopt, std::nullopt, {}};
}

}  // namespace tidewell
