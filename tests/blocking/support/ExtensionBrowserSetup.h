#pragma once

#include "blocking/browser/BrowserBridgeServer.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/logging/Logger.h"
#include "support/browser/LoopbackPageServer.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::testing {

// What Chromium with our extension needs to reach the app, all under one
// folder: the app's bridge server in a runtime folder, our real native
// messaging host registered for each profile, and a loopback page server that
// every request for "blocked.example" (and its subdomains), "tidewell.example"
// and "other.example" reaches.
class ExtensionBrowserSetup final {
public:
    // The blocked page, on the page server.
    static constexpr std::string_view blockedPage = "http://tidewell.example/blocked-page";

    // Throws when the runtime folder or the server cannot be made.
    ExtensionBrowserSetup(platform::MainActor& mainActor, const std::filesystem::path& folder, platform::Logger logger);

    // The switches for Chromium in the profile folder `profile` (made and
    // given our host's registration here) with our extension loaded, and the
    // environment the host finds the app by.
    std::vector<std::string> chromiumArguments(const std::filesystem::path& profile) const;
    std::vector<std::string> chromiumEnvironment() const;

    std::shared_ptr<BrowserBridgeServer> server;
    std::unique_ptr<LoopbackPageServer> pages;

private:
    std::filesystem::path folder_;
};

}  // namespace tidewell::testing
