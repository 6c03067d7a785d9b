/*
 * Verifies duplicateReactorDescriptor by polling the descriptor it returns. Two io_contexts each
 * wait on one end of their own socket pair. A descriptor must turn readable only when its own
 * context has a socket event pending, and must stop being readable once that context has polled
 * the event.
 */
#include "platform/async/ReactorDescriptor.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <boost/asio/local/connect_pair.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/write.hpp>

#include <array>

namespace tidewell::platform {
namespace {

namespace asio = boost::asio;
using asio::local::stream_protocol;

// A context waiting for a socket to become readable, and the descriptor found
// for its reactor.
struct WatchedContext {
    asio::io_context context;
    stream_protocol::socket near{context};
    stream_protocol::socket far{context};
    // Member order puts the context first, so it exists before its reactor is looked up; the
    // destructor closes this duplicate.
    int reactor = duplicateReactorDescriptor(context);
    bool woke = false;

    WatchedContext() {
        asio::local::connect_pair(near, far);
        near.async_wait(stream_protocol::socket::wait_read, [this](const boost::system::error_code&) { woke = true; });
        // poll registers the wait with the reactor without blocking; no data has arrived yet, so
        // the handler does not run.
        context.poll();
    }
    ~WatchedContext() { ::close(reactor); }

    bool reactorReady() const {
        // A zero timeout makes poll a non-blocking check, returning 1 only if this one descriptor
        // has an event.
        pollfd watched{.fd = reactor, .events = POLLIN, .revents = 0};
        return ::poll(&watched, 1, 0) == 1;
    }
};

TEST(ReactorDescriptor, IsReadyExactlyWhileItsOwnContextHasEventsToRun) {
    WatchedContext first;
    WatchedContext second;
    ASSERT_FALSE(first.reactorReady());
    ASSERT_FALSE(second.reactorReady());

    // One byte written to far makes near readable, which should wake only the second context's
    // reactor.
    asio::write(second.far, asio::buffer(std::array{'x'}));
    EXPECT_TRUE(second.reactorReady());
    EXPECT_FALSE(first.reactorReady()) << "the other context's reactor was found";

    second.context.poll();
    EXPECT_TRUE(second.woke);
    EXPECT_FALSE(second.reactorReady());
    EXPECT_FALSE(first.woke);
}

}  // namespace
}  // namespace tidewell::platform
