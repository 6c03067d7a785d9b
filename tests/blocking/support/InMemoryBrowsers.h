#pragma once

#include "platform/scripting/AppleScriptFactory.h"

#include "support/platform/appkit/InMemoryWorkspace.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::testing {

// Browsers that answer the tab scripts as a scriptable browser would: a read
// gives the front tab's text, a set changes it. A browser is running while it
// is listed in the workspace.
class InMemoryBrowsers final : public platform::AppleScriptFactory {
public:
    struct Browser {
        std::shared_ptr<platform::InMemoryRunningApplication> application;
        // The text a read returns; nothing means the browser has no window.
        std::optional<std::string> frontTab;
        // When set, every script run fails with this error information.
        std::optional<std::string> failure;
    };

    explicit InMemoryBrowsers(std::shared_ptr<platform::InMemoryWorkspace> workspace)
        : workspace_(std::move(workspace)) {}

    Browser& launch(const std::string& bundleIdentifier, std::optional<std::string> frontTab);
    void quit(const std::string& bundleIdentifier);
    Browser& browser(const std::string& bundleIdentifier) { return browsers_.at(bundleIdentifier); }

    std::unique_ptr<platform::AppleScript> makeScript(std::string source) override;

    // Every source handed to the factory, in order.
    std::vector<std::string> sources;
    bool refusesSources = false;

private:
    std::shared_ptr<platform::InMemoryWorkspace> workspace_;
    std::map<std::string, Browser> browsers_;
};

}  // namespace tidewell::testing
