/*
 * Drives the main actor until a condition holds, and plays a plain client of the app's browser
 * bridge socket. FakeBrowserHost connects over a Unix stream socket and writes native-message
 * frames; receive pumps the actor while reading the socket without blocking, feeding bytes to a
 * NativeMessageReader until a whole message comes out.
 */
#include "blocking/support/BrowserBridgeTesting.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace tidewell::testing {

bool runUntil(platform::MainActor& mainActor, const std::function<bool()>& condition,
              std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // run_one_for leaves the context stopped once it runs out of work, so it is restarted
        // before each pass; a pass handles at most one event or waits 20 ms.
        mainActor.context().restart();
        mainActor.context().run_one_for(std::chrono::milliseconds(20));
    }
    return true;
}

FakeBrowserHost::FakeBrowserHost(const std::filesystem::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is cut to fit sun_path, and the zeroed address keeps it NUL-terminated.
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0 || ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot reach the bridge socket");
    }
}

FakeBrowserHost::~FakeBrowserHost() {
    disconnect();
}

void FakeBrowserHost::send(std::string_view message) {
    sendBytes(nativeMessageFrame(message));
}

void FakeBrowserHost::sendBytes(std::string_view bytes) {
    // MSG_NOSIGNAL turns a closed peer into an error here instead of a signal; a short write is
    // also a failure.
    if (::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("cannot write to the bridge socket");
    }
}

std::optional<std::string> FakeBrowserHost::receive(platform::MainActor& mainActor) {
    std::optional<std::string> message;
    runUntil(mainActor, [&] {
        if (auto item = reader_.next()) {
            message = std::get<std::string>(std::move(*item));
            return true;
        }
        pollfd readable{socket_, POLLIN, 0};
        // A zero timeout keeps the read from blocking the actor.
        if (::poll(&readable, 1, 0) != 1) return false;
        char chunk[4096];
        const auto count = ::read(socket_, chunk, sizeof chunk);
        // End of stream or a read error ends the wait with no message, so receive returns nothing,
        // as it does on timeout.
        if (count <= 0) return true;
        reader_.append({chunk, static_cast<std::size_t>(count)});
        return false;
    });
    return message;
}

void FakeBrowserHost::disconnect() {
    // Marking the socket closed first makes the destructor's later call do nothing.
    if (socket_ >= 0) ::close(std::exchange(socket_, -1));
}

}  // namespace tidewell::testing
