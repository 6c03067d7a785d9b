/*
 * Holds the fixed list of scriptable browsers. The function-local static is built once on first
 * call, and the returned reference stays valid for the program's lifetime. Safari alone uses the
 * safari script family.
 */
#include "blocking/browser/BrowserAutomationTarget.h"

namespace tidewell {

const std::vector<BrowserAutomationTarget>& BrowserAutomationTarget::supportedBrowsers() {
    using enum ScriptFamily;
    static const std::vector<BrowserAutomationTarget> browsers{
        {"Safari", "com.apple.Safari", safari},
        {"Google Chrome", "com.google.Chrome", chromium},
        {"Google Chrome Canary", "com.google.Chrome.canary", chromium},
        {"Arc", "company.thebrowser.Browser", chromium},
        {"Brave", "com.brave.Browser", chromium},
        {"Microsoft Edge", "com.microsoft.edgemac", chromium},
        {"Opera", "com.operasoftware.Opera", chromium},
        {"Vivaldi", "com.vivaldi.Vivaldi", chromium},
        {"Chromium", "org.chromium.Chromium", chromium},
        {"ChatGPT Atlas", "com.openai.atlas.web", chromium},
    };
    return browsers;
}

}  // namespace tidewell
