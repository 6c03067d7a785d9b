/*
 * Finds a browser in the constant `nativeMessagingBrowsers` table by host key or by a target's
 * bundle identifier, returning the first matching entry, which lives as long as the program, or
 * null.
 */
#include "blocking/browser/NativeMessagingBrowser.h"

#include <algorithm>

namespace tidewell {

const NativeMessagingBrowser* NativeMessagingBrowser::forKey(std::string_view key) {
    const auto found = std::ranges::find(nativeMessagingBrowsers, key, &NativeMessagingBrowser::key);
    return found == nativeMessagingBrowsers.end() ? nullptr : &*found;
}

const NativeMessagingBrowser* NativeMessagingBrowser::forTarget(const BrowserAutomationTarget& target) {
    const auto found =
        std::ranges::find(nativeMessagingBrowsers, target.bundleIdentifier, &NativeMessagingBrowser::bundleIdentifier);
    return found == nativeMessagingBrowsers.end() ? nullptr : &*found;
}

}  // namespace tidewell
