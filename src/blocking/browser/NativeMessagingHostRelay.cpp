/*
 * Relays framed messages between the extension's standard streams and a socket to the app in one
 * `poll` loop. While unconnected, each pass tries to connect at most once per
 * `reconnectInterval_`, watches only the extension, and wakes after the interval to retry. Every
 * message is decoded, filtered and encoded again before it is written.
 */
#include "blocking/browser/NativeMessagingHostRelay.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace tidewell {
namespace {

// A peer that went away must end the write, not the program (SIGPIPE).
ssize_t writeSome(int descriptor, std::string_view bytes) {
    const auto sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // Standard output may be a pipe rather than a socket; `send` then fails with ENOTSOCK and
    // plain `write` is used.
    if (sent >= 0 || errno != ENOTSOCK) return sent;
    return ::write(descriptor, bytes.data(), bytes.size());
}

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = writeSome(descriptor, bytes);
        if (written < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as failure, so the loop cannot spin on it.
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The bytes read, empty at the end of the stream or on an error.
std::string readSome(int descriptor) {
    std::array<char, 16 * 1024> chunk{};
    for (;;) {
        const auto count = ::read(descriptor, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) continue;
        return count > 0 ? std::string(chunk.data(), static_cast<std::size_t>(count)) : std::string{};
    }
}

}  // namespace

NativeMessagingHostRelay::NativeMessagingHostRelay(std::string browser, int extensionInput, int extensionOutput,
                                                   ConnectToApp connectToApp,
                                                   std::chrono::milliseconds reconnectInterval, platform::Logger logger)
    : browser_(std::move(browser)),
      extensionInput_(extensionInput),
      extensionOutput_(extensionOutput),
      connectToApp_(std::move(connectToApp)),
      reconnectInterval_(reconnectInterval),
      logger_(std::move(logger)),
      refusals_(logger_) {}

NativeMessagingHostRelay::~NativeMessagingHostRelay() {
    disconnectFromApp();
}

int NativeMessagingHostRelay::run() {
    for (;;) {
        connectIfDue();
        std::array<pollfd, 2> watched{{{extensionInput_, POLLIN, 0}, {app_, POLLIN, 0}}};
        // While connected, poll waits without a timeout; a count of 1 leaves the app slot
        // unwatched.
        const int timeout = app_ < 0 ? static_cast<int>(reconnectInterval_.count()) : -1;
        if (::poll(watched.data(), app_ < 0 ? 1 : 2, timeout) < 0) {
            if (errno == EINTR) continue;
            logger_.error("Waiting for messages failed");
            return 1;
        }
        // The extension's stream ending ends the host with status 0; the app closing only drops
        // the connection, and a later pass reconnects.
        if (watched[0].revents != 0 && !readExtension()) return 0;
        if (app_ >= 0 && watched[1].revents != 0 && !readApp()) {
            logger_.info("Tidewell closed the connection");
            disconnectFromApp();
        }
    }
}

void NativeMessagingHostRelay::connectIfDue() {
    if (app_ >= 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (lastAttempt_ && now - *lastAttempt_ < reconnectInterval_) return;
    // Recorded before the attempt, so a failed connect also waits out the interval.
    lastAttempt_ = now;
    const auto app = connectToApp_();
    if (!app) return;
    app_ = *app;
    // A fresh reader, so a partial frame left by an earlier connection cannot run into the new
    // stream.
    fromApp_ = {};
    // The hello naming the browser goes first; if it cannot be written the socket is closed and
    // the interval starts over.
    if (!writeAll(app_, nativeMessageFrame(encodeBrowserBridgeMessage(BrowserBridgeHello{browser_})))) {
        disconnectFromApp();
    }
}

void NativeMessagingHostRelay::disconnectFromApp() {
    if (app_ < 0) return;
    ::close(app_);
    // -1 marks no connection throughout this class.
    app_ = -1;
}

bool NativeMessagingHostRelay::readExtension() {
    return relay(extensionInput_, fromExtension_, "the extension", isBrowserBridgeAnswer, app_);
}

bool NativeMessagingHostRelay::readApp() {
    return relay(app_, fromApp_, "Tidewell", isBrowserBridgeRequest, extensionOutput_);
}

template <class Accepted>
bool NativeMessagingHostRelay::relay(int input, NativeMessageReader& reader, std::string_view source, Accepted accepted,
                                     int output) {
    const auto bytes = readSome(input);
    if (bytes.empty()) return false;
    reader.append(bytes);
    while (const auto frame = reader.next()) {
        const auto message = receivedBrowserBridgeMessage(*frame, source, refusals_);
        if (!message) continue;
        if (!accepted(*message)) {
            logger_.error("Refused an unexpected message from {}", platform::Public{source});
            continue;
        }
        // Without the app there is no one to answer; it asks again once connected.
        if (output < 0) continue;
        if (!writeAll(output, nativeMessageFrame(encodeBrowserBridgeMessage(*message)))) {
            // After a failed write the rest of this read's messages are dropped, and only the app
            // socket is closed.
            if (output == app_) disconnectFromApp();
            output = -1;
        }
    }
    return true;
}

}  // namespace tidewell
