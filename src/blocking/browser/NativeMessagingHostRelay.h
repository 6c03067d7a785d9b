#pragma once

#include "blocking/browser/BrowserBridgeMessage.h"
#include "blocking/browser/NativeMessageFrame.h"
#include "platform/logging/RefusalLog.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace tidewell {

// The native messaging host's work: the browser starts it with the extension
// on the other end of its standard input and output, and it relays between
// the extension and the running app's bridge socket. Only the app's requests
// go to the extension and only the extension's answers go to the app, each
// checked and written anew, so nothing else the browser or a stranger sends
// gets through. It keeps trying to reach the app while the browser runs, and
// stops when the browser closes its end.
class NativeMessagingHostRelay final {
public:
    // A connected socket to the app (checked to be of this user), or nothing.
    using ConnectToApp = std::function<std::optional<int>()>;

    NativeMessagingHostRelay(std::string browser, int extensionInput, int extensionOutput, ConnectToApp connectToApp,
                             std::chrono::milliseconds reconnectInterval, platform::Logger logger);
    ~NativeMessagingHostRelay();
    NativeMessagingHostRelay(const NativeMessagingHostRelay&) = delete;
    NativeMessagingHostRelay& operator=(const NativeMessagingHostRelay&) = delete;

    // Relays until the extension's side closes; returns the exit status.
    int run();

private:
    void connectIfDue();
    void disconnectFromApp();
    // False when the stream has ended.
    bool readExtension();
    bool readApp();
    // Reads what `input` has and writes the messages that `accepted` lets
    // through to `output`; false when `input` has ended.
    template <class Accepted>
    bool relay(int input, NativeMessageReader& reader, std::string_view source, Accepted accepted, int output);

    const std::string browser_;
    const int extensionInput_;
    const int extensionOutput_;
    const ConnectToApp connectToApp_;
    const std::chrono::milliseconds reconnectInterval_;
    const platform::Logger logger_;
    platform::RefusalLog refusals_;
    int app_ = -1;
    std::optional<std::chrono::steady_clock::time_point> lastAttempt_;
    NativeMessageReader fromExtension_;
    NativeMessageReader fromApp_;
};

}  // namespace tidewell
