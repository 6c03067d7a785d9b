/*
 * Tests the publisher built from a subscription adapter and a start promise. The adapter receives
 * the core's raw JSON updates and errors, decodes each update into a Session and forwards it to
 * subscribers, holding only the latest result until someone subscribes. The start is fulfilled
 * with the core's handle or an error, and cancelling a token signals the handle's one-shot sender
 * only once the query is live and unfailed. Each LiveQuery builds its own adapter, start,
 * publisher and handle, and keeps the cancel receiver on the test's side so cancelled() can check
 * it.
 */
#include "sync/client/app/QueryPublisher.h"

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tidewell::sync {
namespace {

struct Session {
    std::string id;
    // Decoding requires "_id", so an update without it is a decoding failure.
    static Session fromJsonObject(platform::JsonObjectDecoder& object) { return {object.required<std::string>("_id")}; }
    friend bool operator==(const Session&, const Session&) = default;
};

// What one subscriber of a live query saw.
struct Seen {
    std::vector<std::string> ids;
    std::optional<ClientError> failure;

    // Records every value; a completion that is not a normal finish stores its error.
    platform::Subscriber<Session, ClientError> subscriber() {
        return {[this](const Session& session) { ids.push_back(session.id); },
                [this](const platform::Completion<ClientError>& completion) {
                    if (!completion.isFinished()) failure = completion.error();
                }};
    }
};

struct LiveQuery {
    std::shared_ptr<SubscriptionAdapter<Session>> adapter = std::make_shared<SubscriptionAdapter<Session>>();
    std::shared_ptr<SubscriptionStart> start = std::make_shared<SubscriptionStart>();
    platform::AnyPublisher<Session, ClientError> publisher = makeQueryPublisher<Session>(adapter, start);
    // The core's side: cancel signals arrive here.
    std::pair<platform::OneShotSender<SubscriptionHandle::Cancel>,
              platform::OneShotReceiver<SubscriptionHandle::Cancel>>
        cancel = platform::makeOneShot<SubscriptionHandle::Cancel>(context.get_executor());
    // The handle owns the sending half; the test keeps the receiving half.
    std::shared_ptr<SubscriptionHandle> handle = std::make_shared<SubscriptionHandle>(std::move(cancel.first));

    // Checks without waiting whether the handle has sent a cancel.
    bool cancelled() { return cancel.second.tryReceive().has_value(); }

    // Static, so it is constructed before any LiveQuery member initializer uses its executor; it
    // is never run, and cancelled() polls instead.
    static inline boost::asio::io_context context;
};

TEST(QueryPublisher, DeliversDecodedRecordsAndHoldsTheLatestUntilTheFirstSubscriber) {
    LiveQuery query;
    query.start->fulfil(query.handle);
    query.adapter->on_update(R"({"_id":"old"})");
    // Both updates arrive before any subscriber; only the latest is held.
    query.adapter->on_update(R"({"_id":"held"})");

    Seen first;
    Seen second;
    auto firstToken = query.publisher.subscribe(first.subscriber());
    auto secondToken = query.publisher.subscribe(second.subscriber());
    query.adapter->on_update(R"({"_id":"live"})");

    // The first subscriber takes the held record, so the second, arriving after, sees only the
    // live one.
    EXPECT_EQ(first.ids, (std::vector<std::string>{"held", "live"}));
    EXPECT_EQ(second.ids, (std::vector<std::string>{"live"}));
}

TEST(QueryPublisher, FailuresEndThePublisherAndLaterResultsAreIgnored) {
    const struct {
        std::string name;
        std::function<void(SubscriptionAdapter<Session>&)> fail;
        ClientError expected;
    } cases[] = {
        {"undecodable", [](auto& adapter) { adapter.on_update(R"({"id":"x"})"); },
         ClientError::internal("Key \"_id\" not found.")},
        {"application error", [](auto& adapter) { adapter.on_error("dropped", R"({"code":1})"); },
         ClientError::convex(R"({"code":1})")},
        {"server error", [](auto& adapter) { adapter.on_error("Server Error", std::nullopt); },
         ClientError::server("Server Error")},
    };
    for (const auto& [name, fail, expected] : cases) {
        LiveQuery query;
        query.start->fulfil(query.handle);
        Seen seen;
        auto token = query.publisher.subscribe(seen.subscriber());
        query.adapter->on_update(R"({"_id":"a"})");
        // Each failure is set between two good updates, so both the value before it and the one
        // after are checked.
        fail(*query.adapter);
        query.adapter->on_update(R"({"_id":"b"})");

        EXPECT_EQ(seen.ids, std::vector<std::string>{"a"}) << name;
        ASSERT_TRUE(seen.failure) << name;
        // The undecodable case is compared only by kind of error, the others also by content.
        EXPECT_EQ(seen.failure->error.index(), expected.error.index()) << name;
        if (name != "undecodable") {
            EXPECT_EQ(*seen.failure, expected) << name;
        }
        // A failed publisher does not cancel the core subscription.
        token.cancel();
        EXPECT_FALSE(query.cancelled()) << name;
    }
}

TEST(QueryPublisher, ARecordHeldBeforeAFailureStillComesFirst) {
    LiveQuery query;
    query.adapter->on_update(R"({"_id":"held"})");
    query.adapter->on_error("gone", std::nullopt);
    // The update and the error both arrive before the start is fulfilled and before anyone
    // subscribes.
    query.start->fulfil(query.handle);

    Seen seen;
    auto token = query.publisher.subscribe(seen.subscriber());
    EXPECT_EQ(seen.ids, std::vector<std::string>{"held"});
    EXPECT_EQ(seen.failure, ClientError::server("gone"));
}

TEST(QueryPublisher, OnlyACancelWhileLiveReachesTheHandle) {
    LiveQuery live;
    Seen seen;
    auto token = live.publisher.subscribe(seen.subscriber());
    live.start->fulfil(live.handle);
    // The second cancel has no further effect, and updates after a cancel are not delivered.
    token.cancel();
    token.cancel();
    EXPECT_TRUE(live.cancelled());
    live.adapter->on_update(R"({"_id":"late"})");
    EXPECT_TRUE(seen.ids.empty());

    LiveQuery starting;
    auto early = starting.publisher.subscribe(seen.subscriber());
    // Cancelled before the start is fulfilled: the handle is never signalled and later updates
    // stay unseen.
    early.cancel();
    starting.start->fulfil(starting.handle);
    starting.adapter->on_update(R"({"_id":"unseen"})");
    EXPECT_FALSE(starting.cancelled());
    EXPECT_TRUE(seen.ids.empty());
}

TEST(QueryPublisher, AFailedStartFailsEverySubscriberBeforeOrAfter) {
    LiveQuery query;
    Seen before;
    Seen after;
    auto beforeToken = query.publisher.subscribe(before.subscriber());
    // A failed start carries the error both to a subscriber already waiting and to one that
    // subscribes afterwards.
    query.start->fulfil(std::unexpected(ClientError::internal(R"(InternalError(msg: "no"))")));
    auto afterToken = query.publisher.subscribe(after.subscriber());

    EXPECT_EQ(before.failure, ClientError::internal(R"(InternalError(msg: "no"))"));
    EXPECT_EQ(after.failure, before.failure);
}

}  // namespace
}  // namespace tidewell::sync
