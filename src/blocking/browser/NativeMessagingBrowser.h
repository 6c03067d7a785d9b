#pragma once

#include "blocking/browser/BrowserAutomationTarget.h"

#include <array>
#include <string_view>

namespace tidewell {

// The native messaging host's name, as the extension connects to it.
inline constexpr std::string_view browserBridgeHostName = "com.tidewellworks.browser_bridge";
// Our extension's id, fixed by the public key in its manifest.
inline constexpr std::string_view browserExtensionId = "eeopfgekidiaccpamdfpnidgodgpjfpj";

// A browser of the supported list that has a Linux build and runs our
// extension: its tabs are reached through the extension and its host.
struct NativeMessagingBrowser {
    // How the host names its browser to the app.
    std::string_view key;
    // The supported browser it stands for.
    std::string_view bundleIdentifier;
    // Its per-user folder under $XDG_CONFIG_HOME.
    std::string_view configFolder;

    static const NativeMessagingBrowser* forKey(std::string_view key);
    // Nothing for a browser without a Linux build.
    static const NativeMessagingBrowser* forTarget(const BrowserAutomationTarget& target);
};

// The supported browser "Google Chrome Canary" is Chrome's development channel
// on Linux, packaged as google-chrome-unstable.
inline constexpr std::array<NativeMessagingBrowser, 7> nativeMessagingBrowsers{{
    {"chrome", "com.google.Chrome", "google-chrome"},
    {"chrome-unstable", "com.google.Chrome.canary", "google-chrome-unstable"},
    {"brave", "com.brave.Browser", "BraveSoftware/Brave-Browser"},
    {"edge", "com.microsoft.edgemac", "microsoft-edge"},
    {"opera", "com.operasoftware.Opera", "opera"},
    {"vivaldi", "com.vivaldi.Vivaldi", "vivaldi"},
    {"chromium", "org.chromium.Chromium", "chromium"},
}};

}  // namespace tidewell
