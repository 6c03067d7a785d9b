#pragma once

#include "platform/async/Clock.h"
#include "platform/async/MonotonicClock.h"
#include "platform/logging/Logger.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace boost::asio {
class io_context;
}

namespace tidewell::localdeployment {

class DemoTokenMinter;

// The web pages the app opens, served over HTTP on loopback: the sign-in page
// "/desktop-auth", where the newcomer picks a demo user and is sent on to the
// app's callback with a token minted for that user; the onboarding page
// "/onboarding", where the signed-in user finishes the account's setup; and
// the page "/blocked-page" that blocked tabs are sent to.
class DemoPagesServer final {
public:
    // Runs when a user (by subject) finishes the onboarding.
    using CompleteOnboarding = std::function<void(std::string_view subject)>;

    // Anyone on the machine can reach the port: a connection that has not
    // sent a whole request within `requestDeadline` is closed, and of more
    // than `maximumConnections` the oldest makes room for the newest.
    struct Limits {
        std::size_t maximumConnections = 32;
        platform::MonotonicClock::Duration requestDeadline = std::chrono::seconds(5);
    };

    // Listens on 127.0.0.1:`port` (0 picks a free one) and serves on `io`;
    // sign-in tokens and cookies are signed by `minter` at `clock`'s time,
    // and deadlines kept on `deadlines`. Throws a std::runtime_error that
    // names the port when it cannot be had.
    static std::unique_ptr<DemoPagesServer> start(boost::asio::io_context& io, std::uint16_t port,
                                                  std::shared_ptr<const DemoTokenMinter> minter,
                                                  const platform::Clock& clock, platform::Logger logger,
                                                  CompleteOnboarding completeOnboarding, Limits limits,
                                                  platform::MonotonicClock& deadlines);
    static std::unique_ptr<DemoPagesServer> start(boost::asio::io_context& io, std::uint16_t port,
                                                  std::shared_ptr<const DemoTokenMinter> minter,
                                                  const platform::Clock& clock, platform::Logger logger,
                                                  CompleteOnboarding completeOnboarding, Limits limits) {
        return start(io, port, std::move(minter), clock, std::move(logger), std::move(completeOnboarding), limits,
                     platform::MonotonicClock::system());
    }
    static std::unique_ptr<DemoPagesServer> start(boost::asio::io_context& io, std::uint16_t port,
                                                  std::shared_ptr<const DemoTokenMinter> minter,
                                                  const platform::Clock& clock, platform::Logger logger,
                                                  CompleteOnboarding completeOnboarding) {
        return start(io, port, std::move(minter), clock, std::move(logger), std::move(completeOnboarding), Limits{});
    }
    // Stops listening, and ends the connections.
    ~DemoPagesServer();
    DemoPagesServer(const DemoPagesServer&) = delete;
    DemoPagesServer& operator=(const DemoPagesServer&) = delete;

    std::uint16_t port() const;
    // "http://127.0.0.1:<port>"
    std::string url() const;

    struct State;

private:
    explicit DemoPagesServer(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace tidewell::localdeployment
