#pragma once

#include "blocking/browser/BrowserAutomationTarget.h"
#include "blocking/browser/BrowserTabControlling.h"
#include "platform/appkit/Workspace.h"
#include "platform/scripting/AppleScriptFactory.h"

#include <memory>

namespace tidewell {

// Reads and sets a browser's front tab with scripts addressed by the browser's
// bundle identifier. A browser that is not running is never scripted. Runs on
// the main thread; each script blocks until the browser answers.
class AppleScriptBrowserTabController final : public BrowserTabControlling {
public:
    AppleScriptBrowserTabController(BrowserAutomationTarget target, std::shared_ptr<platform::Workspace> workspace,
                                    std::shared_ptr<platform::AppleScriptFactory> scripts);

    std::expected<std::optional<platform::URL>, BrowserAutomationError> currentTabURL() override;
    std::expected<void, BrowserAutomationError> setCurrentTabURL(const platform::URL& url) override;

    const BrowserAutomationTarget& target() const { return target_; }

private:
    bool isRunning() const;
    std::string readScript() const;
    std::string setScript(const platform::URL& url) const;
    std::expected<std::string, BrowserAutomationError> runScript(std::string source) const;

    const BrowserAutomationTarget target_;
    const std::shared_ptr<platform::Workspace> workspace_;
    const std::shared_ptr<platform::AppleScriptFactory> scripts_;
};

}  // namespace tidewell
