/*
 * Tests RequestManager by itself: track registers a request and returns a one-shot receiver,
 * record_response stores or releases a result and returns an error text for responses the server
 * could not mean, release_completed frees held mutation results up to a transition's timestamp,
 * and restart lists the messages to send again. Receivers are checked with tryReceive, which
 * reports empty while a result is held and ended once the entry is gone. Dropping a receiver is
 * observable through the info line logged when its result is released, or through restart leaving
 * the request out.
 */
#include "sync/client/base_client/request_manager.h"

#include "support/AsyncTesting.h"
#include "support/CapturedConvexLog.h"
#include "sync/client/base_client/ProtocolFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <optional>
#include <vector>

namespace tidewell::sync {
namespace {

using namespace fixtures;
using platform::OneShotReceiver;
using platform::TryReceiveError;
using testing::ConvexLogLine;

class RequestManagerTest : public ::testing::Test {
protected:
    // The request id is passed twice, once inside the message and once as the tracking key, and
    // the two are kept equal here.
    OneShotReceiver<FunctionResult> track_mutation(RequestId request_id) {
        return manager.track(mutation(request_id, "messages:send", "[{}]"), request_id, RequestKind::mutation);
    }
    OneShotReceiver<FunctionResult> track_action(RequestId request_id) {
        return manager.track(action(request_id, "messages:fetch", "[{}]"), request_id, RequestKind::action);
    }

    boost::asio::io_context context;
    RequestManager manager{context.get_executor()};
};

const FunctionResult value_result = Value::from("sent");
const FunctionResult message_result = ErrorMessage{"Server error"};
const FunctionResult convex_error_result = ConvexError{"Limit", Value::int64(3)};

TEST_F(RequestManagerTest, ActionResultsOfEveryKindAreReleasedWhenTheResponseArrives) {
    for (const auto& result : {value_result, message_result, convex_error_result}) {
        auto receiver = track_action(1);
        EXPECT_EQ(manager.record_response(1, RequestKind::action, result, std::nullopt), std::nullopt);
        EXPECT_EQ(receiver.tryReceive(), result);
    }
}

// A plain error message is released at once even when it carries a timestamp, while a ConvexError
// is held like a value. With no timestamp, any release_completed call releases it.
TEST_F(RequestManagerTest, MutationErrorMessageIsReleasedAtOnceButValuesWaitForATransition) {
    auto failing = track_mutation(1);
    manager.record_response(1, RequestKind::mutation, message_result, timestamp(10));
    EXPECT_EQ(failing.tryReceive(), message_result);

    auto with_data = track_mutation(2);
    manager.record_response(2, RequestKind::mutation, convex_error_result, std::nullopt);
    EXPECT_EQ(with_data.tryReceive(), std::unexpected(TryReceiveError::empty)) << "held";
    manager.release_completed(timestamp(1));
    EXPECT_EQ(with_data.tryReceive(), convex_error_result) << "no timestamp: the next transition releases it";
}

// Release needs a timestamp of at least the held one: 49 keeps it, 50 releases it.
TEST_F(RequestManagerTest, AHeldResultWaitsForATransitionThatReachesItsTimestamp) {
    auto receiver = track_mutation(1);
    manager.record_response(1, RequestKind::mutation, value_result, timestamp(50));
    manager.release_completed(timestamp(49));
    EXPECT_EQ(receiver.tryReceive(), std::unexpected(TryReceiveError::empty));
    manager.release_completed(timestamp(50));
    EXPECT_EQ(receiver.tryReceive(), value_result);
}

TEST_F(RequestManagerTest, OneTransitionReleasesHeldResultsInAscendingRequestOrder) {
    std::vector<RequestId> release_order;
    std::vector<OneShotReceiver<FunctionResult>> receivers;
    // Tracked in the order 6, 4, 5; only 6 (timestamp 20) and 4 (timestamp 30) get responses.
    for (RequestId request_id : {6u, 4u, 5u}) receivers.push_back(track_mutation(request_id));
    manager.record_response(6, RequestKind::mutation, value_result, timestamp(20));
    manager.record_response(4, RequestKind::mutation, value_result, timestamp(30));

    // The one-shots fill in release order; the log of dropped receivers shows it.
    receivers.clear();
    testing::CapturedConvexLog log;
    manager.release_completed(timestamp(30));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0].message, ::testing::StartsWith("Request RequestId(4) completed"));
    EXPECT_THAT(lines[1].message, ::testing::StartsWith("Request RequestId(6) completed"));
    // Request 5 is still tracked, so recording its response now is accepted (nullopt).
    EXPECT_EQ(manager.record_response(5, RequestKind::mutation, value_result, std::nullopt), std::nullopt)
        << "without a response it was not released";
}

// An unknown id and a kind mismatch in either direction each return an error text, and neither
// entry gains a result, so even a release at 100 frees nothing.
TEST_F(RequestManagerTest, ResponsesTheServerCannotMeanAreErrorsAndChangeNothing) {
    auto mutation_receiver = track_mutation(5);
    auto action_receiver = track_action(6);
    EXPECT_EQ(manager.record_response(7, RequestKind::mutation, value_result, std::nullopt),
              "Invalid request id from server");
    EXPECT_EQ(manager.record_response(5, RequestKind::action, value_result, std::nullopt),
              "Mismatched request type from server");
    EXPECT_EQ(manager.record_response(6, RequestKind::mutation, value_result, timestamp(1)),
              "Mismatched request type from server");
    manager.release_completed(timestamp(100));
    EXPECT_EQ(mutation_receiver.tryReceive(), std::unexpected(TryReceiveError::empty));
    EXPECT_EQ(action_receiver.tryReceive(), std::unexpected(TryReceiveError::empty));
}

// Releasing a result to a dropped receiver is not an error: it returns nullopt and logs one info
// line with the result's diagnostic text.
TEST_F(RequestManagerTest, ACallerThatGaveUpCostsOneInfoLine) {
    { auto abandoned = track_action(3); }
    testing::CapturedConvexLog log;
    EXPECT_EQ(manager.record_response(3, RequestKind::action, value_result, std::nullopt), std::nullopt);
    EXPECT_EQ(log.lines(),
              (std::vector<ConvexLogLine>{{"convex", spdlog::level::info,
                                           R"(Request RequestId(3) completed with result Value(String("sent")), )"
                                           "but result receiver was dropped"}}));
}

TEST_F(RequestManagerTest, RestartSendsRespondedRequestsLatestFirstThenTheRestByRequestId) {
    auto third = track_mutation(3);
    auto fourth = track_mutation(4);
    auto fifth = track_mutation(5);
    auto second = track_action(2);
    // Responded: 3 at timestamp 50 and 4 at timestamp 80; not responded: action 2 and mutation 5.
    manager.record_response(3, RequestKind::mutation, value_result, timestamp(50));
    manager.record_response(4, RequestKind::mutation, value_result, timestamp(80));

    // Requests with a response come first, latest timestamp first (4 before 3); then the rest in
    // request-id order, whatever their kind (2 before 5).
    EXPECT_EQ(manager.restart(),
              (std::vector<ClientMessage>{mutation(4, "messages:send", "[{}]"), mutation(3, "messages:send", "[{}]"),
                                          action(2, "messages:fetch", "[{}]"), mutation(5, "messages:send", "[{}]")}));
    EXPECT_EQ(manager.restart().size(), 4u) << "a restart changes no entry";
}

// A caller whose wait ended (it was told the request failed, or it gave up)
// must not have its request run behind its back after a reconnect.
TEST_F(RequestManagerTest, RestartForgetsRequestsWhoseCallerIsNoLongerWaiting) {
    auto kept = track_mutation(1);
    { auto answered_with_failure = track_mutation(2); }
    { auto held_for_nobody = track_mutation(3); }
    // Request 3's receiver is gone, but it has a held response; request 2's receiver is gone and
    // it has no response.
    manager.record_response(3, RequestKind::mutation, value_result, timestamp(5));

    testing::CapturedConvexLog log;
    EXPECT_EQ(manager.restart(), (std::vector<ClientMessage>{mutation(1, "messages:send", "[{}]")}));
    // One line for each forgotten request; request 2 is logged first.
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].message, "Request RequestId(2) is not sent again: its caller is no longer waiting");
    for (const RequestId forgotten : {2u, 3u}) {
        EXPECT_EQ(manager.record_response(forgotten, RequestKind::mutation, value_result, std::nullopt),
                  "Invalid request id from server")
            << "a late answer to the first send finds nothing";
    }
}

// Tracking the same id again replaces the entry, so the first receiver reports ended rather than
// empty.
TEST_F(RequestManagerTest, TrackingAnIdAgainDropsTheOldEntryAndClosesItsChannel) {
    auto first = track_mutation(1);
    auto second = track_mutation(1);
    EXPECT_EQ(first.tryReceive(), std::unexpected(TryReceiveError::ended));
}

}  // namespace
}  // namespace tidewell::sync
