#pragma once

#include <string>

namespace tidewell {

// Why an application cannot be chosen for blocking.
struct MacAppBlockingSelectionError {
    enum class Kind { blockedSystemApp, invalidAppBundle, missingBundleIdentifier, blockedTidewell };

    Kind kind = Kind::invalidAppBundle;
    std::string displayName;  // the application refused as a system application; empty otherwise

    static MacAppBlockingSelectionError blockedSystemApp(std::string name) {
        return {Kind::blockedSystemApp, std::move(name)};
    }
    static MacAppBlockingSelectionError invalidAppBundle() { return {Kind::invalidAppBundle, {}}; }
    static MacAppBlockingSelectionError missingBundleIdentifier() { return {Kind::missingBundleIdentifier, {}}; }
    static MacAppBlockingSelectionError blockedTidewell() { return {Kind::blockedTidewell, {}}; }

    std::string errorDescription() const;

    bool operator==(const MacAppBlockingSelectionError&) const = default;
};

}  // namespace tidewell
