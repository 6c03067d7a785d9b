#pragma once

#include "platform/async/Channel.h"
#include "platform/async/Select.h"

#include <boost/asio/awaitable.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace tidewell::platform {

// What a non-blocking take found: an item, nothing yet, or a source ended
// for good.
enum class TakeOutcome { taken, empty, ended };

// A non-blocking take from `receiver` into `item`.
template <typename T>
TakeOutcome takeInto(ChannelReceiver<T>& receiver, std::optional<T>& item) {
    auto taken = receiver.tryReceive();
    if (taken) {
        item = std::move(*taken);
        return TakeOutcome::taken;
    }
    return taken.error() == TryReceiveError::ended ? TakeOutcome::ended : TakeOutcome::empty;
}

// A select over two sources in an order drawn afresh each round (`coinFlip()`
// true puts the first source first), so that a source that is always ready
// cannot starve the other. Each round tries both takes in that order; when
// neither took anything, it waits until either source is ready. Returns 0 or 1
// for the source whose take succeeded, or nothing once both have ended.
template <typename CoinFlip, typename FirstSource, typename TakeFirst, typename SecondSource, typename TakeSecond>
boost::asio::awaitable<std::optional<std::size_t>> fairSelect(const CoinFlip& coinFlip, FirstSource& first,
                                                              const TakeFirst& takeFirst, SecondSource& second,
                                                              const TakeSecond& takeSecond) {
    for (;;) {
        const bool firstGoesFirst = coinFlip();
        std::array<bool, 2> ended{};
        for (const std::size_t source : {firstGoesFirst ? 0U : 1U, firstGoesFirst ? 1U : 0U}) {
            const TakeOutcome outcome = source == 0 ? takeFirst() : takeSecond();
            if (outcome == TakeOutcome::taken) co_return source;
            ended[source] = outcome == TakeOutcome::ended;
        }
        if (ended[0] && ended[1]) co_return std::nullopt;
        co_await waitAny(first, second);
    }
}

}  // namespace tidewell::platform
