/*
 * Checks that concurrent callers of AsyncOnceCell share one running initialisation and its stored
 * value. If that initialisation fails or its caller is cancelled, the next waiting caller runs its
 * own. A Gate is an initialisation that counts its starts and finishes only when the test sends
 * its result through a one-shot. getText reads the cell through a gate and unwraps the stored
 * string. Each test starts two callers and runs ready work so both are waiting, then opens or
 * abandons the first gate.
 */
#include "platform/async/AsyncOnceCell.h"

#include "platform/async/OneShot.h"
#include "support/AsyncTesting.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <string>

namespace tidewell::platform {
namespace {

using testing::runReady;
using testing::start;

using Initialised = std::expected<std::string, std::string>;

// An initialisation that finishes when the test says so.
struct Gate {
    explicit Gate(boost::asio::io_context& context) {
        // Both ends sit in optionals because the test later moves the sender out to send once,
        // consuming it.
        auto [sender, receiver] = makeOneShot<Initialised>(context.get_executor());
        open.emplace(std::move(sender));
        outcome.emplace(std::move(receiver));
    }

    // The lambda captures this, so the Gate must outlive any initialisation it hands out; runs
    // counts each start before it waits.
    auto initialisation() {
        return [this]() -> boost::asio::awaitable<Initialised> {
            ++runs;
            auto result = co_await outcome->receive();
            // A receive that yields nothing means the sender went unused, which becomes a failure.
            co_return result ? *result : std::unexpected("gate dropped");
        };
    }

    std::optional<OneShotSender<Initialised>> open;
    std::optional<OneShotReceiver<Initialised>> outcome;
    int runs = 0;
};

// The cell's result is an expected holding something dereferenceable to the stored string, hence
// the double dereference below; a failure passes its error through unchanged.
boost::asio::awaitable<std::expected<std::string, std::string>> getText(AsyncOnceCell<std::string>& cell, Gate& gate) {
    auto value = co_await cell.getOrTryInit<std::string>(gate.initialisation());
    if (!value) co_return std::unexpected(value.error());
    co_return **value;
}

TEST(AsyncOnceCell, ConcurrentCallersShareTheOneInitialisation) {
    boost::asio::io_context context;
    AsyncOnceCell<std::string> cell;
    Gate first(context), second(context);
    auto firstCall = start(context, getText(cell, first));
    auto secondCall = start(context, getText(cell, second));
    // After this, the first caller runs its gate and waits on it, while the second waits in the
    // cell without starting its own.
    runReady(context);
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(second.runs, 0) << "the second caller waits";

    // Sending finishes the first initialisation, and the cell hands its value to both callers.
    std::move(*first.open).send(Initialised("client"));
    runReady(context);
    ASSERT_TRUE(firstCall.done() && secondCall.done());
    EXPECT_EQ(firstCall.result(), "client");
    EXPECT_EQ(secondCall.result(), "client");
    // The second gate never ran: the second caller took the first one's value.
    EXPECT_EQ(second.runs, 0);
    ASSERT_NE(cell.get(), nullptr);
    EXPECT_EQ(*cell.get(), "client");
}

TEST(AsyncOnceCell, AFailedInitialisationIsRetriedByTheNextWaiter) {
    boost::asio::io_context context;
    AsyncOnceCell<std::string> cell;
    Gate first(context), second(context);
    auto firstCall = start(context, getText(cell, first));
    auto secondCall = start(context, getText(cell, second));
    runReady(context);

    // A failed initialisation goes only to the caller that ran it, and the cell stays empty.
    std::move(*first.open).send(std::unexpected("offline"));
    runReady(context);
    ASSERT_TRUE(firstCall.done());
    EXPECT_EQ(firstCall.result(), std::unexpected("offline"));
    EXPECT_EQ(cell.get(), nullptr);
    // The second caller, still waiting, now starts its own gate.
    EXPECT_EQ(second.runs, 1) << "the waiter runs its own initialisation";

    std::move(*second.open).send(Initialised("second"));
    runReady(context);
    ASSERT_TRUE(secondCall.done());
    EXPECT_EQ(secondCall.result(), "second");
}

TEST(AsyncOnceCell, AnAbandonedInitialisationHandsOverToTheNextWaiter) {
    boost::asio::io_context context;
    AsyncOnceCell<std::string> cell;
    Gate first(context), second(context);
    auto firstCall = start(context, getText(cell, first));
    auto secondCall = start(context, getText(cell, second));
    runReady(context);

    // Cancelling the caller abandons its initialisation mid-wait.
    firstCall.cancel();
    runReady(context);
    ASSERT_TRUE(firstCall.done());
    // The cancellation surfaces as a system_error thrown from result().
    EXPECT_THROW(firstCall.result(), boost::system::system_error);
    EXPECT_EQ(second.runs, 1);

    std::move(*second.open).send(Initialised("second"));
    runReady(context);
    EXPECT_EQ(secondCall.result(), "second");
}

}  // namespace
}  // namespace tidewell::platform
