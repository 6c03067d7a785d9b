/*
 * Tests PassthroughSubject, CurrentValueSubject and Published as publishers: a Cancellable
 * returned by sink or subscribe keeps a subscription alive until it is cancelled, reassigned or
 * destroyed. A subject that holds a value delivers it to each new subscriber. A completion ends
 * every subscription and is replayed to anyone who subscribes later. The re-entrancy tests change
 * the set of subscribers from inside a delivery. Other tests send from several threads, and check
 * that an ObservableObject announces each Published assignment before the value changes.
 */
#include "platform/reactive/CurrentValueSubject.h"
#include "platform/reactive/PassthroughSubject.h"
#include "platform/reactive/Published.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tidewell::platform {
namespace {

TEST(Cancellable, EndsItsSubscriptionWhenDestroyedOrCancelled) {
    PassthroughSubject<int> subject;
    std::vector<int> received;
    {
        // The token is destroyed at the closing brace, which ends the subscription, so 2 reaches
        // no one.
        auto token = subject.eraseToAnyPublisher().sink([&](int value) { received.push_back(value); });
        subject.send(1);
    }
    subject.send(2);

    auto token = subject.eraseToAnyPublisher().sink([&](int value) { received.push_back(value); });
    subject.send(3);
    token.cancel();
    // A second cancel has no further effect.
    token.cancel();
    subject.send(4);

    EXPECT_EQ(received, (std::vector<int>{1, 3}));
}

TEST(Cancellable, MoveAssignmentCancelsTheSubscriptionItReplaces) {
    PassthroughSubject<int> first;
    PassthroughSubject<int> second;
    std::vector<std::string> received;
    auto token =
        first.eraseToAnyPublisher().sink([&](int value) { received.push_back("first " + std::to_string(value)); });
    // Assigning over a live token cancels its subscription to first, so first.send(1) reaches no
    // one.
    token =
        second.eraseToAnyPublisher().sink([&](int value) { received.push_back("second " + std::to_string(value)); });
    first.send(1);
    second.send(2);
    EXPECT_EQ(received, (std::vector<std::string>{"second 2"}));
}

TEST(Cancellable, ReleasesTheSubscriberWhenCancelled) {
    PassthroughSubject<int> subject;
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watched = capture;
    // The subscription owns the closure and so the captured pointer; cancelling must drop it,
    // which the weak_ptr observes as expired.
    auto token = subject.eraseToAnyPublisher().sink([capture = std::move(capture)](int) {});
    EXPECT_FALSE(watched.expired());
    token.cancel();
    EXPECT_TRUE(watched.expired());
}

TEST(Subjects, OnlyHoldingSubjectsGiveANewSubscriberTheCurrentValue) {
    PassthroughSubject<int> passthrough;
    CurrentValueSubject<int> current(7);
    Published<int> published(9);
    // Sent before anyone subscribes, 1 is simply dropped by a passthrough subject.
    passthrough.send(1);
    current.send(8);

    std::vector<int> fromPassthrough, fromCurrent, fromPublished;
    auto a = passthrough.eraseToAnyPublisher().sink([&](int value) { fromPassthrough.push_back(value); });
    auto b = current.eraseToAnyPublisher().sink([&](int value) { fromCurrent.push_back(value); });
    auto c = published.publisher().sink([&](int value) { fromPublished.push_back(value); });

    EXPECT_TRUE(fromPassthrough.empty());
    EXPECT_EQ(fromCurrent, (std::vector<int>{8}));
    EXPECT_EQ(fromPublished, (std::vector<int>{9}));
    EXPECT_EQ(current.value(), 8);
}

TEST(Published, NotifiesOnEveryAssignmentEvenOfAnEqualValueAndHoldsItFirst) {
    Published<std::optional<std::string>> property;
    std::vector<std::optional<std::string>> seenInsideCallback;
    auto token =
        property.publisher().sink([&](const std::optional<std::string>&) { seenInsideCallback.push_back(*property); });
    property = std::string("a");
    property = std::string("a");
    property = std::nullopt;

    // nullopt is the initial value, delivered on subscribing. "a" appears twice because an equal
    // assignment still notifies. The last nullopt is the final assignment.
    const std::vector<std::optional<std::string>> expected{std::nullopt, "a", "a", std::nullopt};
    EXPECT_EQ(seenInsideCallback, expected);
}

TEST(Subjects, AFailureEndsEverySubscriptionAndIgnoresLaterSends) {
    PassthroughSubject<int, std::string> subject;
    std::vector<std::string> events;
    auto record = [&](const std::string& who) {
        return Subscriber<int, std::string>{
            [&events, who](int value) { events.push_back(who + " value " + std::to_string(value)); },
            [&events, who](const Completion<std::string>& completion) {
                // Completion reports either finished or a failure carrying its error string.
                events.push_back(who + (completion.isFinished() ? " finished" : " failed " + completion.error()));
            }};
    };
    auto early = subject.subscribe(record("early"));
    subject.send(1);
    subject.send(Completion<std::string>::failure("boom"));
    // After the failure, the value 2 and the finished completion are ignored, and the late
    // subscriber receives only the stored failure.
    subject.send(2);
    subject.send(Completion<std::string>::finished());
    auto late = subject.subscribe(record("late"));

    EXPECT_EQ(events, (std::vector<std::string>{"early value 1", "early failed boom", "late failed boom"}));
}

TEST(Subjects, ACurrentValueSubjectThatFinishedGivesALateSubscriberOnlyTheCompletion) {
    CurrentValueSubject<int> subject(1);
    subject.send(Completion<Never>::finished());
    std::vector<std::string> events;
    // This sink overload takes the completion handler first and the value handler second.
    auto token = subject.eraseToAnyPublisher().sink(
        [&](const Completion<Never>& completion) { events.push_back(completion.isFinished() ? "finished" : "?"); },
        [&](int value) { events.push_back(std::to_string(value)); });
    EXPECT_EQ(events, (std::vector<std::string>{"finished"}));
}

TEST(Subjects, APublisherKeepsTheSubjectStateAliveAfterTheSubjectIsGone) {
    std::optional<AnyPublisher<int>> publisher;
    {
        CurrentValueSubject<int> subject(5);
        // The publisher shares the subject's state, so the current value 5 is still delivered
        // after the subject is destroyed.
        publisher.emplace(subject.eraseToAnyPublisher());
    }
    std::vector<int> received;
    auto token = publisher->sink([&](int value) { received.push_back(value); });
    EXPECT_EQ(received, (std::vector<int>{5}));
}

// Re-entrancy: subscribers change the subscription set while a value is being delivered.

TEST(SubjectReentrancy, ASubscriberThatCancelsItselfStopsAtOnce) {
    PassthroughSubject<int> subject;
    std::vector<int> received;
    Cancellable token;
    // The lambda captures token by reference and is assigned to it afterwards, so it cancels its
    // own subscription during delivery of 1.
    token = subject.eraseToAnyPublisher().sink([&](int value) {
        received.push_back(value);
        token.cancel();
    });
    subject.send(1);
    subject.send(2);
    EXPECT_EQ(received, (std::vector<int>{1}));
}

TEST(SubjectReentrancy, ASubscriberCancelledByAnEarlierOneMissesTheValueInFlight) {
    PassthroughSubject<int> subject;
    std::vector<std::string> received;
    Cancellable second;
    auto first = subject.eraseToAnyPublisher().sink([&](int value) {
        received.push_back("first " + std::to_string(value));
        // first runs before second and cancels it while 1 is in flight, so second never sees 1.
        second.cancel();
    });
    second =
        subject.eraseToAnyPublisher().sink([&](int value) { received.push_back("second " + std::to_string(value)); });
    subject.send(1);
    EXPECT_EQ(received, (std::vector<std::string>{"first 1"}));
}

TEST(SubjectReentrancy, ASubscriptionMadeDuringDeliveryStartsWithTheNextValue) {
    CurrentValueSubject<int> subject(0);
    std::vector<std::string> received;
    std::vector<Cancellable> tokens;
    tokens.push_back(subject.eraseToAnyPublisher().sink([&](int value) {
        if (value == 1) {
            // The inner subscription is made during delivery of 1, and the current value subject
            // hands it 1 on subscribing. It then gets 2 as a normal delivery.
            tokens.push_back(subject.eraseToAnyPublisher().sink(
                [&](int inner) { received.push_back("inner " + std::to_string(inner)); }));
        }
    }));
    subject.send(1);
    subject.send(2);
    EXPECT_EQ(received, (std::vector<std::string>{"inner 1", "inner 2"}));
}

TEST(SubjectReentrancy, ASendFromInsideDeliveryReachesEveryone) {
    PassthroughSubject<int> subject;
    std::vector<int> received;
    auto relay = subject.eraseToAnyPublisher().sink([&](int value) {
        // The nested send delivers 2 to observer before the outer delivery of 1 reaches it, which
        // gives the order {2, 1}.
        if (value == 1) subject.send(2);
    });
    auto observer = subject.eraseToAnyPublisher().sink([&](int value) { received.push_back(value); });
    subject.send(1);
    EXPECT_EQ(received, (std::vector<int>{2, 1}));
}

TEST(SubjectReentrancy, ASubscriberMayReleaseTheSubjectAndItsOwnToken) {
    struct Owner {
        PassthroughSubject<int> subject;
        Cancellable token;
    };
    auto owner = std::make_unique<Owner>();
    int deliveries = 0;
    owner->token = owner->subject.eraseToAnyPublisher().sink([&](int) {
        ++deliveries;
        // Resetting owner destroys both the subject and this token during delivery; the test
        // expects send to return with one delivery and no further use of them.
        owner.reset();
    });
    owner->subject.send(1);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(deliveries, 1);
}

TEST(Subjects, AcceptSendsFromOtherThreadsWhileSubscribersComeAndGo) {
    PassthroughSubject<int> subject;
    std::atomic<int> delivered{0};
    std::vector<std::jthread> senders;
    for (int thread = 0; thread < 4; ++thread) {
        senders.emplace_back([&] {
            for (int value = 0; value < 2000; ++value) subject.send(value);
        });
    }
    for (int round = 0; round < 500; ++round) {
        // Each token dies at the end of its iteration, so subscribers are added and removed while
        // four threads keep sending.
        auto token = subject.eraseToAnyPublisher().sink([&](int) { ++delivered; });
    }
    // Destroying the jthreads joins them, so no sender is running after this line.
    senders.clear();
    auto last = subject.eraseToAnyPublisher().sink([&](int) { ++delivered; });
    const int before = delivered;
    subject.send(1);
    // With the senders joined, this single send is the only one that reaches last.
    EXPECT_EQ(delivered, before + 1);
}

}  // namespace
}  // namespace tidewell::platform

namespace tidewell::platform {
namespace {

// Each Published is constructed with *this, which ties it to the object's objectWillChange
// announcement.
class Store final : public ObservableObject {
public:
    Published<int> count{*this, 0};
    Published<std::string> name{*this, "a"};
};

TEST(ObservableObject, AnnouncesEveryAssignmentOfItsPropertiesBeforeTheyChange) {
    Store store;
    std::vector<std::string> seen;
    auto token = store.objectWillChange().sink(
        [&](std::monostate) { seen.push_back(std::to_string(*store.count) + *store.name); });
    // Unlike a Published publisher, objectWillChange sends nothing on subscribing.
    EXPECT_TRUE(seen.empty()) << "a change notice has no current value";

    store.count = 1;
    store.count = 1;
    store.name = "b";
    // Each notice is read before its assignment: "0a" before count becomes 1, "1a" before the
    // equal assignment of 1, and "1a" before name becomes "b".
    EXPECT_EQ(seen, (std::vector<std::string>{"0a", "1a", "1a"}));
}

}  // namespace
}  // namespace tidewell::platform
