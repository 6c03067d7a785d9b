#pragma once

#include "blocking/browser/NativeMessageFrame.h"
#include "platform/logging/RefusalLog.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tidewell::platform {
class JsonObjectDecoder;
}

namespace tidewell {

// What the app, the native messaging host and the browser extension say to
// each other: one JSON object per frame, tagged by "type".

// The host's first message to the app: which browser started it.
struct BrowserBridgeHello {
    std::string browser;
    bool operator==(const BrowserBridgeHello&) const = default;
};

// Asks for the active tab of the browser's last focused window.
struct BrowserBridgeGetActiveTab {
    std::uint64_t id = 0;
    bool operator==(const BrowserBridgeGetActiveTab&) const = default;
};

// Sets a tab's URL, but only while it still shows `expectedURL`: the answer
// the app acted on may be a poll old, and a tab the user has moved on since
// must not be sent anywhere.
struct BrowserBridgeSetTabURL {
    std::uint64_t id = 0;
    std::int64_t tabId = 0;
    std::string expectedURL;
    std::string url;
    bool operator==(const BrowserBridgeSetTabURL&) const = default;
};

// Where the extension sends a navigation to `domain` or any of its subdomains.
struct BrowserBridgeNavigationRedirect {
    std::string domain;
    std::string url;

    static BrowserBridgeNavigationRedirect fromJsonObject(platform::JsonObjectDecoder& object);

    bool operator==(const BrowserBridgeNavigationRedirect&) const = default;
};

// Replaces every redirect the extension makes before a request with these;
// none when nothing is blocked. `blockedPage` is never redirected.
struct BrowserBridgeBlockNavigations {
    std::uint64_t id = 0;
    std::string blockedPage;
    std::vector<BrowserBridgeNavigationRedirect> redirects;
    bool operator==(const BrowserBridgeBlockNavigations&) const = default;
};

// The browser's tab, as the extension reports it.
struct BrowserBridgeTab {
    std::int64_t tabId = 0;
    std::string url;
    bool operator==(const BrowserBridgeTab&) const = default;
};

// The answer to `BrowserBridgeGetActiveTab`; no tab when no window is open.
struct BrowserBridgeActiveTab {
    std::uint64_t id = 0;
    std::optional<BrowserBridgeTab> tab;
    bool operator==(const BrowserBridgeActiveTab&) const = default;
};

// The answer to `BrowserBridgeSetTabURL`, also when the tab had moved on.
struct BrowserBridgeTabURLSet {
    std::uint64_t id = 0;
    bool operator==(const BrowserBridgeTabURLSet&) const = default;
};

// The answer to `BrowserBridgeBlockNavigations`, once its redirects are in force.
struct BrowserBridgeNavigationsBlocked {
    std::uint64_t id = 0;
    bool operator==(const BrowserBridgeNavigationsBlocked&) const = default;
};

// The extension could not carry out request `id`.
struct BrowserBridgeFailure {
    std::uint64_t id = 0;
    std::string message;
    bool operator==(const BrowserBridgeFailure&) const = default;
};

using BrowserBridgeMessage =
    std::variant<BrowserBridgeHello, BrowserBridgeGetActiveTab, BrowserBridgeSetTabURL, BrowserBridgeBlockNavigations,
                 BrowserBridgeActiveTab, BrowserBridgeTabURLSet, BrowserBridgeNavigationsBlocked, BrowserBridgeFailure>;

// Reads one message; the error says what is wrong with the text. Keys that a
// message does not have are ignored.
std::expected<BrowserBridgeMessage, std::string> decodeBrowserBridgeMessage(std::string_view json);
std::string encodeBrowserBridgeMessage(const BrowserBridgeMessage& message);

// The message a frame from `sender` holds; an oversize or malformed one is
// refused, and counted in `refusals`.
std::optional<BrowserBridgeMessage> receivedBrowserBridgeMessage(const NativeMessageReader::Item& frame,
                                                                 std::string_view sender,
                                                                 platform::RefusalLog& refusals);

// The app's requests, which only the app may send.
bool isBrowserBridgeRequest(const BrowserBridgeMessage& message);
// The extension's answers, which only the extension may send.
bool isBrowserBridgeAnswer(const BrowserBridgeMessage& message);

}  // namespace tidewell
