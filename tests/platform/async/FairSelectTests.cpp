/*
 * Checks fairSelect over two channel receivers. A coin picks which ready source is tried first,
 * and a source that has ended is passed over. Once both have ended, the select gives nothing.
 * select runs a number of rounds with the coin's draws in turn and records which source each round
 * took from. Each test fills or ends the channels, runs select on the runtime's executor, and
 * blocks on its future.
 */
#include "platform/async/FairSelect.h"

#include "platform/async/Runtime.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace tidewell::platform {
namespace {

namespace asio = boost::asio;

// Which source each of `rounds` selects took from, with the coin's draws
// given in turn.
asio::awaitable<std::vector<std::optional<std::size_t>>> select(ChannelReceiver<int>& first,
                                                                ChannelReceiver<int>& second, std::vector<bool> draws,
                                                                std::size_t rounds) {
    std::vector<std::optional<std::size_t>> taken;
    std::size_t draw = 0;
    std::optional<int> item;
    // The coin cycles through the given draws, starting again at the first when they run out.
    const auto coin = [&] { return draws[draw++ % draws.size()]; };
    // Both takers write into the same item, so only the index each round returns is checked.
    const auto takeFirst = [&] { return takeInto(first, item); };
    const auto takeSecond = [&] { return takeInto(second, item); };
    for (std::size_t round = 0; round < rounds; ++round) {
        // Each round records 0 for the first source, 1 for the second, or nothing.
        taken.push_back(co_await fairSelect(coin, first, takeFirst, second, takeSecond));
    }
    co_return taken;
}

TEST(FairSelect, TheCoinDecidesWhichReadySourceGoesFirstAndEndedSourcesEndTheSelect) {
    Runtime runtime;
    // The coroutines run on the runtime's executor while the test thread blocks on their futures.
    auto [firstSender, first] = makeChannel<int>(runtime.executor(), 8);
    auto [secondSender, second] = makeChannel<int>(runtime.executor(), 8);
    for (int item = 0; item < 2; ++item) {
        ASSERT_TRUE(firstSender.trySend(item));
        ASSERT_TRUE(secondSender.trySend(item));
    }
    auto taken =
        asio::co_spawn(runtime.executor(), select(first, second, {true, false, false, true}, 4), asio::use_future);
    EXPECT_EQ(taken.get(), (std::vector<std::optional<std::size_t>>{0, 1, 1, 0}));

    // One source left: it is taken whatever the coin says.
    ASSERT_TRUE(secondSender.trySend(7));
    { auto ended = std::move(firstSender); }
    // The first source is empty and has ended, so the item 7 is taken from the second even though
    // the coin draws true.
    taken = asio::co_spawn(runtime.executor(), select(first, second, {true}, 1), asio::use_future);
    EXPECT_EQ(taken.get(), (std::vector<std::optional<std::size_t>>{1}));

    { auto ended = std::move(secondSender); }
    taken = asio::co_spawn(runtime.executor(), select(first, second, {true, false}, 2), asio::use_future);
    // Both sources have ended, so every round gives nothing.
    EXPECT_EQ(taken.get(), (std::vector<std::optional<std::size_t>>{std::nullopt, std::nullopt}));
}

TEST(FairSelect, WaitsUntilEitherSourceIsReady) {
    Runtime runtime;
    auto [firstSender, first] = makeChannel<int>(runtime.executor(), 8);
    auto [secondSender, second] = makeChannel<int>(runtime.executor(), 8);
    // The select starts before anything is sent and finishes only once the second source gets its
    // item.
    auto taken = asio::co_spawn(runtime.executor(), select(first, second, {true}, 1), asio::use_future);
    ASSERT_TRUE(secondSender.trySend(1));
    EXPECT_EQ(taken.get(), (std::vector<std::optional<std::size_t>>{1}));
}

}  // namespace
}  // namespace tidewell::platform
