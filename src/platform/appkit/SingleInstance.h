#pragma once

#include "platform/async/MainActor.h"
#include "platform/async/MonotonicClock.h"
#include "platform/logging/Logger.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace tidewell::platform {

// One Tidewell runs per user. The first start listens on a socket in the
// owner-only runtime folder; a later start hands its message (a URL to open,
// or "show") to it and exits. Only a peer running as this user is heard, and
// only one bounded message per connection.
class SingleInstance final {
public:
    static constexpr std::size_t maximumMessageSize = 4096;
    // Messages being received at once; the oldest makes room for a newcomer.
    static constexpr std::size_t maximumPendingMessages = 8;
    // A start hands its message over at once; a peer that holds the line
    // open is let go after this long.
    static constexpr std::chrono::seconds messageDeadline{5};

    // Another instance took the message.
    struct Forwarded {};
    using Claim = std::variant<std::unique_ptr<SingleInstance>, Forwarded>;

    // Becomes the listening instance at `socketPath`, or, when one already
    // listens there, sends it `message`. A socket file nobody listens on is
    // left by a crashed run and is replaced. Deadlines are kept on `clock`.
    static std::expected<Claim, std::string> claim(MainActor& mainActor, const std::filesystem::path& socketPath,
                                                   std::string_view message, Logger logger, MonotonicClock& clock);
    static std::expected<Claim, std::string> claim(MainActor& mainActor, const std::filesystem::path& socketPath,
                                                   std::string_view message, Logger logger) {
        return claim(mainActor, socketPath, message, std::move(logger), MonotonicClock::system());
    }

    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    // Stops listening and removes the socket file.
    ~SingleInstance();

    // Runs on the main actor with each message a later start sends.
    void setMessageHandler(std::function<void(std::string)> handler);

    class State;

private:
    explicit SingleInstance(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::shared_ptr<State> state_;
};

}  // namespace tidewell::platform
