#pragma once

#include "blocking/browser/NativeMessageFrame.h"
#include "platform/async/MainActor.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tidewell::testing {

// Runs the main actor until `condition` holds or `timeout` passes; answers
// whether it holds. Waits on the actor's events, never sleeps.
bool runUntil(platform::MainActor& mainActor, const std::function<bool()>& condition,
              std::chrono::milliseconds timeout = std::chrono::seconds(20));

// A test's stand-in for the native messaging host: a plain client of the
// bridge socket.
class FakeBrowserHost final {
public:
    // Connects to the socket; throws when it cannot.
    explicit FakeBrowserHost(const std::filesystem::path& socket);
    ~FakeBrowserHost();
    FakeBrowserHost(const FakeBrowserHost&) = delete;
    FakeBrowserHost& operator=(const FakeBrowserHost&) = delete;

    void send(std::string_view message);
    // Frames or parts of them, in one write.
    void sendBytes(std::string_view bytes);
    // The next message the app sent, running the actor while none is in.
    std::optional<std::string> receive(platform::MainActor& mainActor);
    void disconnect();

private:
    int socket_ = -1;
    NativeMessageReader reader_;
};

}  // namespace tidewell::testing
