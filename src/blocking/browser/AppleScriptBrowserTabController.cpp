/*
 * Reads and sets a browser's front tab by building a short script that names the browser by bundle
 * identifier, then running it through the script factory. Both public calls first ask the
 * workspace for a running instance, and when there is none they return an empty result without
 * building any script. runScript turns a script that could not be built, or one that failed to
 * run, into a BrowserAutomationError. A script that produced no result becomes an empty string.
 */
#include "blocking/browser/AppleScriptBrowserTabController.h"

#include "platform/foundation/UnicodeText.h"
#include "platform/scripting/AppleScriptText.h"

#include <fmt/format.h>

namespace tidewell {
namespace {

// The families differ only in this wording: safari scripts say "current tab" and chromium ones say
// "active tab".
std::string_view tabName(BrowserAutomationTarget::ScriptFamily family) {
    return family == BrowserAutomationTarget::ScriptFamily::safari ? "current tab" : "active tab";
}

}  // namespace

AppleScriptBrowserTabController::AppleScriptBrowserTabController(BrowserAutomationTarget target,
                                                                 std::shared_ptr<platform::Workspace> workspace,
                                                                 std::shared_ptr<platform::AppleScriptFactory> scripts)
    : target_(std::move(target)),
      workspace_(std::move(workspace)),
      scripts_(std::move(scripts)) {}

std::expected<std::optional<platform::URL>, BrowserAutomationError> AppleScriptBrowserTabController::currentTabURL() {
    if (!isRunning()) return std::nullopt;
    const auto result = runScript(readScript());
    if (!result) return std::unexpected{result.error()};
    const auto text = platform::trimmingWhitespaceAndNewlines(*result);
    // The read script returns "" when the browser has no window, and that lands here as no URL
    // rather than as an error.
    if (text.empty()) return std::nullopt;
    return platform::URL::fromString(text);
}

std::expected<void, BrowserAutomationError> AppleScriptBrowserTabController::setCurrentTabURL(
    const platform::URL& url) {
    // Setting the tab of a browser that is not running succeeds and does nothing.
    if (!isRunning()) return {};
    const auto result = runScript(setScript(url));
    if (!result) return std::unexpected{result.error()};
    return {};
}

bool AppleScriptBrowserTabController::isRunning() const {
    return !workspace_->runningApplicationsWithBundleIdentifier(target_.bundleIdentifier).empty();
}

std::string AppleScriptBrowserTabController::readScript() const {
    return fmt::format(
        "tell application id \"{}\"\n"
        "    if (count of windows) = 0 then return \"\"\n"
        "    return URL of {} of front window\n"
        "end tell",
        target_.bundleIdentifier, tabName(target_.scriptFamily));
}

// The URL goes in through appleScriptStringLiteral rather than being spliced in raw. A browser
// with no window returns from the script before anything is set.
std::string AppleScriptBrowserTabController::setScript(const platform::URL& url) const {
    return fmt::format(
        "tell application id \"{}\"\n"
        "    if (count of windows) = 0 then return\n"
        "    set URL of {} of front window to {}\n"
        "end tell",
        target_.bundleIdentifier, tabName(target_.scriptFamily),
        platform::appleScriptStringLiteral(url.absoluteString()));
}

std::expected<std::string, BrowserAutomationError> AppleScriptBrowserTabController::runScript(
    std::string source) const {
    const auto script = scripts_->makeScript(std::move(source));
    if (!script) return std::unexpected{BrowserAutomationError::scriptInitializationFailed()};
    auto result = script->execute();
    if (!result) return std::unexpected{BrowserAutomationError::appleScript(std::move(result.error().description))};
    // The set script returns nothing, so a run that succeeds without a result is treated as an
    // empty string.
    return std::move(*result).value_or("");
}

}  // namespace tidewell
