/*
 * Tests the token bridge with a scripted refresh source, running each fetch to completion on an
 * io_context of its own. The script shows that an unforced fetch returns the cached token without
 * asking the source. It also shows that a forced fetch replaces the cache only when the source
 * returns a token, and keeps the old one when the source throws or gives none.
 */
#include "sync/client/app/AuthTokenProviderBridge.h"

#include "support/AsyncTesting.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <deque>
#include <stdexcept>

namespace tidewell::sync {
namespace {

using Fetched = std::expected<std::optional<std::string>, ClientError>;

// Refreshes answer from a script, in order: a token, none, or a throw.
struct ScriptedRefresh {
    // One entry is consumed per call, from the front, so a test scripts exactly as many entries as
    // it forces fetches.
    std::deque<std::optional<std::optional<std::string>>> answers;  // outer empty: throw
    int calls = 0;

    AuthTokenProviderBridge::TokenSource source() {
        return [this]() -> boost::asio::awaitable<std::optional<std::string>> {
            ++calls;
            auto answer = answers.front();
            answers.pop_front();
            if (!answer) throw std::runtime_error("provider failed");
            co_return *answer;
        };
    }
};

// A fresh context per fetch keeps each fetch's work apart from the others.
Fetched fetch(AuthTokenProviderBridge& bridge, bool force) {
    boost::asio::io_context context;
    auto started = tidewell::testing::start(context, bridge.fetch_token(force));
    tidewell::testing::runReady(context);
    return started.result();
}

TEST(AuthTokenProviderBridge, OnlyAForcedFetchRefreshesAndAFailedOneKeepsTheToken) {
    // Scripted as a throw, then no token, then "fresh", matching the three forced fetches below in
    // order.
    ScriptedRefresh refresh{{std::nullopt, std::optional<std::string>(), std::optional<std::string>("fresh")}};
    AuthTokenProviderBridge bridge("login", refresh.source());

    EXPECT_EQ(fetch(bridge, false), Fetched(std::optional<std::string>("login")));
    EXPECT_EQ(refresh.calls, 0);
    EXPECT_EQ(fetch(bridge, true), Fetched(std::optional<std::string>("login"))) << "the provider threw";
    EXPECT_EQ(fetch(bridge, true), Fetched(std::optional<std::string>("login"))) << "the provider gave none";
    EXPECT_EQ(fetch(bridge, true), Fetched(std::optional<std::string>("fresh")));
    EXPECT_EQ(fetch(bridge, false), Fetched(std::optional<std::string>("fresh")));
    // Three calls prove the two unforced fetches never reached the source.
    EXPECT_EQ(refresh.calls, 3);

    bridge.setCachedToken("handed");
    EXPECT_EQ(bridge.cachedToken(), "handed");
}

}  // namespace
}  // namespace tidewell::sync
