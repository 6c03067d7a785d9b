#pragma once

#include "support/browser/ChromiumProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::testing {

// Why the calling page test cannot run here, or nothing when the browser is
// installed; the caller skips with it. Under CI=true the calling test fails
// too: a CI machine without the browser would otherwise pass with every page
// test skipped.
inline std::optional<std::string> chromiumMissing() {
    if (ChromiumProcess::available()) return std::nullopt;
    std::string reason =
        "no browser at " + ChromiumProcess::program().string() + " (scripts/setup.sh installs chromium)";
    const char* ci = std::getenv("CI");
    if (ci && std::string_view(ci) == "true") ADD_FAILURE() << reason << ", and CI=true requires a browser";
    return reason;
}

}  // namespace tidewell::testing
