/*
 * End-to-end tests for DemoDeployment. It serves a DemoAccount file from a temporary folder on a
 * loopback sync port. The tests drive it through FacadeFixture's facade, through RawSyncConnection
 * for raw protocol messages, and once through a headless Chromium page. SetUp starts a deployment
 * on port 0 with a token minter and the fixture's main actor and manual clock. Tests advance that
 * clock to end periods, break writes by putting a file where the data folder was, and offer early,
 * forged or expired tokens. Observations put short strings into Inbox queues, which tests take in
 * order, and nextDifferentFrom skips repeats.
 */
#include "DemoDeployment.h"
#include "DemoPagesServer.h"
#include "DemoToken.h"
#include "DocumentLimits.h"
#include "RawSyncConnection.h"
#include "account/support/FacadeFixture.h"
#include "account/support/TestTokens.h"
#include "support/Inbox.h"
#include "support/TemporaryFolder.h"
#include "support/browser/ChromiumRequirement.h"
#include "support/browser/HeadlessChromium.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

namespace tidewell::localdeployment {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
namespace websocket = boost::beast::websocket;

// Subscribes query 0 to getFocusSession with empty arguments, taking the query set from version 0
// to 1.
json watchFocusSession() {
    return {{"type", "ModifyQuerySet"},
            {"baseVersion", 0},
            {"newVersion", 1},
            {"modifications",
             {{{"type", "Add"},
               {"queryId", 0},
               {"udfPath", "focus_sessions:getFocusSession"},
               {"args", {json::object()}}}}}};
}

// Mutation request 0, sent before any sign-in in the raw tests, so its answer shows which user it
// ran as, if any.
json createFocusSession() {
    return {{"type", "Mutation"},
            {"requestId", 0},
            {"udfPath", "focus_sessions:createFocusSession"},
            {"args", {json::object()}}};
}

// An Authenticate message offering the given text as a user token.
json signIn(const std::string& token) {
    return {{"type", "Authenticate"}, {"baseVersion", 0}, {"tokenType", "User"}, {"value", token}};
}

// True when some Transition carries modifications, meaning query results reached the connection.
// Transitions with empty modifications read nothing.
bool readsRecords(const std::vector<json>& messages) {
    return std::ranges::any_of(messages, [](const json& message) {
        return message.value("type", "") == "Transition" && !message["modifications"].empty();
    });
}

// The app's own sync client and backend facade against the demo account served
// on loopback.
class DemoDeploymentTest : public tidewell::testing::FacadeFixture {
protected:
    // Starts the deployment with the file-backed account, a second account from startNew, the
    // minter, the main actor, the clock and port 0.
    void SetUp() override {
        FacadeFixture::SetUp();
        const platform::Logger logger("test", "DemoAccount", log);
        demo = DemoDeployment::start(DemoAccount::open(folder / "demo-account.json", clock, logger),
                                     DemoAccount::startNew(clock, logger), minter, mainActor, clock, 0);
    }

    void TearDown() override {
        FacadeFixture::TearDown();
        demo.reset();
    }

    // Opens a focus-session query on a connection of its own; its results
    // arrive in `events` as "none", "<id> <state>" or "failure".
    // The newcomer's session is the first made, and the set-up user has none.
    void expectOnlyTheNewcomerHasAFocusSession() {
        tidewell::testing::Inbox<std::string> newcomers;
        tidewell::testing::Inbox<std::string> setUp;
        observeFocusSession(newcomers, newUser);
        observeFocusSession(setUp, setUpUser);
        EXPECT_EQ(newcomers.take(), "focus_session_1 idle");
        EXPECT_EQ(setUp.take(), "none");
    }

    void observeFocusSession(tidewell::testing::Inbox<std::string>& events, const AuthToken& as) {
        // Subscribes on the main actor and keeps the handle in observations, which the restart
        // test clears before ending the deployment. The events Inbox is captured by reference, so
        // it must outlive the observation.
        onMain([&] {
            observations.push_back(
                facade(demo->url())
                    .observeFocusSession(as, [&events](ObservationResult<std::optional<FocusSession>> result) {
                        // A failed result puts "failure"; otherwise the session's id and raw state
                        // name, or "none" when there is no session.
                        if (!result) return events.put("failure");
                        events.put(*result ? (*result)->id + " " + std::string(rawValue((*result)->state)) : "none");
                    }));
        });
    }

    void observeFocusSession(tidewell::testing::Inbox<std::string>& events) { observeFocusSession(events, setUpUser); }

    // Its results arrive in `events` as "set up", "needs setup" or "failure".
    void observeSetup(tidewell::testing::Inbox<std::string>& events, const AuthToken& as) {
        onMain([&] {
            observations.push_back(
                facade(demo->url())
                    .observeUserSettings(
                        as, [&events](ObservationResult<std::optional<WebsiteBlockingUserSettings>> result) {
                            // An absent settings record also counts as "failure". Only
                            // hasCompletedOnboarding equal to true gives "set up".
                            if (!result || !*result) return events.put("failure");
                            events.put((*result)->hasCompletedOnboarding == true ? "set up" : "needs setup");
                        }));
        });
    }

    // A connection may deliver its current value again on a later transition
    // (its sign-in's); what the user sees is the value that follows.
    static std::string nextDifferentFrom(tidewell::testing::Inbox<std::string>& events, const std::string& previous) {
        // Skips every repeat of previous: for example "none", "none", "focus_session_1 idle"
        // returns the third.
        std::string event = events.take();
        while (event == previous) event = events.take();
        return event;
    }

    // The set-up user's new session, watched in `events`, in a focus period of 25 minutes.
    void startFocusingFor25Minutes(tidewell::testing::Inbox<std::string>& events) {
        observeFocusSession(events);
        EXPECT_EQ(events.take(), "none");
        EXPECT_EQ(outcomeOf([&] { return facade(demo->url()).createFocusSession(setUpUser); }), "ok");
        EXPECT_EQ(nextDifferentFrom(events, "none"), "focus_session_1 idle");
        EXPECT_EQ(outcomeOf([&] {
                      return facade(demo->url()).startWorkSession(setUpUser, "focus_session_1", std::nullopt, 25);
                  }),
                  "ok");
        EXPECT_EQ(nextDifferentFrom(events, "focus_session_1 idle"), "focus_session_1 focus");
    }

    // Both tokens come from this minter. setUpUser has the default subject and newUser has
    // newDemoUser's.
    std::shared_ptr<const DemoTokenMinter> minter = std::make_shared<DemoTokenMinter>("https://demo.tidewell.test");
    const AuthToken setUpUser{minter->mint(clock.now())};
    const AuthToken newUser{minter->mint(clock.now(), newDemoUser)};

    std::uint16_t syncPort() const {
        const std::string url = demo->url();
        return static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1)));
    }
    tidewell::testing::TemporaryFolder folder;
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    // Declared after folder and log, so it is destroyed before them; TearDown also resets it.
    std::unique_ptr<DemoDeployment> demo;
};

// Started by hand beside one that runs, a deployment says which port is taken and by what, not Boost's source line.
TEST_F(DemoDeploymentTest, APortInUseIsNamedWithItsLikelyCause) {
    const platform::Logger logger("test", "DemoAccount", log);
    // Returns the exception's text if start throws, otherwise "started".
    const auto refusalOf = [](auto start) {
        try {
            start();
        } catch (const std::exception& failure) {
            return std::string(failure.what());
        }
        return std::string("started");
    };
    const std::string inUse = "127.0.0.1:" + std::to_string(syncPort()) +
                              " is in use: most likely a local deployment already serves there. End it, or choose "
                              "another port (0 picks a free one).";
    // Both starts reuse the running deployment's sync port; the message prefix names which
    // listener found it taken.
    EXPECT_EQ(onMain([&] {
                  return refusalOf([&] {
                      DemoDeployment::start(DemoAccount::open(folder / "second.json", clock, logger),
                                            DemoAccount::startNew(clock, logger), minter, mainActor, clock, syncPort());
                  });
              }),
              "the sync port " + inUse);
    EXPECT_EQ(onMain([&] {
                  return refusalOf(
                      [&] { DemoPagesServer::start(mainActor.context(), syncPort(), minter, clock, logger, {}); });
              }),
              "the pages port " + inUse);
}

TEST_F(DemoDeploymentTest, ACreatedSessionReachesEveryConnectionHoldingTheQuery) {
    tidewell::testing::Inbox<std::string> first;
    tidewell::testing::Inbox<std::string> second;
    observeFocusSession(first);
    observeFocusSession(second);
    EXPECT_EQ(first.take(), "none");
    EXPECT_EQ(second.take(), "none");

    // One creation pushes to both subscriptions, each on its own connection.
    EXPECT_EQ(outcomeOf([&] { return facade(demo->url()).createFocusSession(setUpUser); }), "ok");

    EXPECT_EQ(nextDifferentFrom(first, "none"), "focus_session_1 idle");
    EXPECT_EQ(nextDifferentFrom(second, "none"), "focus_session_1 idle");
}

TEST_F(DemoDeploymentTest, MovesASessionOnAtTheEndOfEachPeriodAndPushesIt) {
    tidewell::testing::Inbox<std::string> events;
    startFocusingFor25Minutes(events);

    // No mutation is sent: when the clock passes the period's end, the deployment moves the
    // session to break and pushes that change.
    advanceClock(std::chrono::minutes(25));
    EXPECT_EQ(nextDifferentFrom(events, "focus_session_1 focus"), "focus_session_1 break");

    EXPECT_EQ(outcomeOf([&] { return facade(demo->url()).startBreakSession(setUpUser, "focus_session_1", 5); }), "ok");
    // The 5-minute break ending moves the session back to idle.
    advanceClock(std::chrono::minutes(5));
    EXPECT_EQ(nextDifferentFrom(events, "focus_session_1 break"), "focus_session_1 idle");
}

// The demo's data folder keeps the signing key and the account: the app's
// kept sign-in still reads, and a period that ended meanwhile has moved on.
TEST_F(DemoDeploymentTest, ARestartOnTheSameDataFolderAcceptsTheTokensOfTheRunBefore) {
    // Both minters from keyed share this key file, so a token from one is accepted by the other.
    const auto keyFile = folder / "demo-signing-key";
    const auto startOn = [&](std::shared_ptr<const DemoTokenMinter> signer) {
        const platform::Logger logger("test", "DemoAccount", log);
        return DemoDeployment::start(DemoAccount::open(folder / "demo-account.json", clock, logger),
                                     DemoAccount::startNew(clock, logger), signer, mainActor, clock, 0);
    };
    const auto keyed = [&] {
        return std::make_shared<const DemoTokenMinter>(DemoTokenMinter::withKeyKeptAt(
            "https://demo.tidewell.test", keyFile, clock.now(), platform::Logger("test", "DemoToken", log)));
    };
    // Replaced on the main actor, where the deployment's period timer runs.
    onMain([&] { demo = startOn(keyed()); });
    // Minted by a minter separate from the deployment's, accepted only through the shared key.
    const AuthToken kept{keyed()->mint(clock.now())};
    EXPECT_EQ(outcomeOf([&] { return facade(demo->url()).createFocusSession(kept); }), "ok");
    EXPECT_EQ(
        outcomeOf([&] { return facade(demo->url()).startWorkSession(kept, "focus_session_1", std::nullopt, 25); }),
        "ok");
    // With the deployment down, the clock passes the 25-minute period's end by 15 minutes; the
    // restarted deployment must move the kept session on by itself.
    onMain([&] {
        observations.clear();
        demo.reset();
        clock.advance(std::chrono::minutes(40));
        demo = startOn(keyed());
    });

    tidewell::testing::Inbox<std::string> events;
    observeFocusSession(events, kept);
    EXPECT_EQ(nextDifferentFrom(events, "focus_session_1 focus"), "focus_session_1 break");
}

// Each of these would wake the period timer at once, find nothing it could
// move on, and set it again, for ever, spinning the deployment's one thread:
// a kept end that no timer can be set for, and an ended period whose move on
// cannot be kept (here its credit would take the statistics over a limit).
TEST_F(DemoDeploymentTest, NeverSetsItsPeriodTimerForThePast) {
    const platform::Logger logger("test", "DemoAccount", log);
    // Counts the timers pending on the manual clock once a start has posted its work.
    const auto timersAfterStartingOn = [&](const std::filesystem::path& dataFile) {
        // Counted behind what the start posted: a post from this thread could
        // overtake what the main actor posts until its current step returns.
        std::promise<std::size_t> timers;
        onMain([&] {
            demo = DemoDeployment::start(DemoAccount::open(dataFile, clock, logger),
                                         DemoAccount::startNew(clock, logger), minter, mainActor, clock, 0);
            mainActor.post([&] { timers.set_value(clock.pendingCount()); });
        });
        return timers.get_future().get();
    };
    // Writes a data file by opening an account on it, then rewrites the stored JSON with change
    // applied, so a start reads the edited state.
    const auto keptWith = [&](const std::string& name, const std::function<void(json & stored)>& change) {
        const auto dataFile = folder / name;
        DemoAccount::open(dataFile, clock, logger);
        std::ifstream kept(dataFile);
        json stored = json::parse(kept);
        change(stored);
        std::ofstream(dataFile, std::ios::trunc) << stored.dump();
        return dataFile;
    };
    advanceClock(std::chrono::minutes(25));
    // 25 × 60,000 = 1,500,000 milliseconds on the epoch scale; the probe below checks this end
    // lies at or before now.
    const double periodEnd = 25 * 60'000.0;
    const auto endedSession = [&](double end) {
        return json{{"_id", "focus_session_1"},
                    {"session_state", "focus"},
                    {"blocklistIds", json::array()},
                    {"period_start_time_epoch", 0.0},
                    {"period_end_time_epoch", end}};
    };
    // The baseline number of timers, from an account with no session.
    const std::size_t idle = timersAfterStartingOn(keptWith("idle.json", [](json&) {}));

    // An end of 1e308 milliseconds cannot be set as a timer; such a start must add no timer beyond
    // the baseline.
    EXPECT_EQ(timersAfterStartingOn(
                  keptWith("unkeepable.json", [&](json& stored) { stored["focusSession"] = endedSession(1e308); })),
              idle);

    // Setting timezone to "" first makes the dump include its key and quotes. Filling it with
    // maximumDocumentBytes minus that size in x's brings the statistics dump to exactly the limit,
    // so crediting the ended period would exceed it.
    const auto stuck = keptWith("stuck.json", [&](json& stored) {
        stored["focusSession"] = endedSession(periodEnd);
        json& stats = stored["focusStats"];
        stats["timezone"] = "";
        stats["timezone"] = std::string(DocumentLimits::maximumDocumentBytes - stats.dump().size(), 'x');
    });
    // Confirms the stuck state: staging the move on yields nothing, while the next period end is
    // already past.
    const auto probe = DemoAccount::open(stuck, clock, logger);
    EXPECT_THAT(probe->stageMoveOnEndedPeriod(), ::testing::IsEmpty()) << "its move on is not kept";
    EXPECT_LE(probe->nextPeriodEnd(), clock.now());
    EXPECT_EQ(timersAfterStartingOn(stuck), idle);
}

// Kept in a folder that can be taken away: a file in its place fails every
// write, also root's, which a read-only mode does not stop.
class DemoDeploymentWriteFailureTest : public DemoDeploymentTest {
protected:
    // Replaces the deployment the base SetUp started with one whose file lives in dataFolder, so
    // the folder can be swapped out.
    void SetUp() override {
        DemoDeploymentTest::SetUp();
        onMain([&] {
            const platform::Logger logger("test", "DemoAccount", log);
            demo = DemoDeployment::start(DemoAccount::open(dataFolder / "demo-account.json", clock, logger),
                                         DemoAccount::startNew(clock, logger), minter, mainActor, clock, 0);
        });
    }

    // Moves the folder aside and puts a regular file at its path, so every write under it fails;
    // the tests expect the writer's generic message for that.
    void failWrites() {
        std::filesystem::rename(dataFolder, folder / "away");
        std::ofstream(dataFolder) << "not a folder";
    }

    void letWritesThrough() {
        std::filesystem::remove(dataFolder);
        std::filesystem::rename(folder / "away", dataFolder);
    }

    // Each failed keep logs one such line, so the count is the number of attempts that failed.
    std::size_t failedWrites() const {
        return std::ranges::count_if(log->messages(), [](const std::string& message) {
            return message.find("Could not keep the demo account") != std::string::npos;
        });
    }

    // Another client's view, read afresh.
    std::string sessionSeenNow() {
        // A deque keeps earlier Inboxes at fixed addresses while their observations hold
        // references to them.
        observeFocusSession(views.emplace_back());
        return views.back().take();
    }

    const std::filesystem::path dataFolder = folder / "data";
    std::deque<tidewell::testing::Inbox<std::string>> views;
};

TEST_F(DemoDeploymentWriteFailureTest, AMutationThatCannotBeKeptFailsForTheAppAndReachesNoOne) {
    tidewell::testing::Inbox<std::string> events;
    observeFocusSession(events);
    EXPECT_EQ(events.take(), "none");
    failWrites();

    EXPECT_THAT(outcomeOf([&] { return facade(demo->url()).createFocusSession(setUpUser); }),
                HasSubstr("Could not keep the change: the file could not be written"));
    // A fresh connection reads "none", so the unkept session was never published.
    EXPECT_EQ(sessionSeenNow(), "none");

    letWritesThrough();
    // The same mutation succeeds once writes work again, and the older subscription receives it.
    EXPECT_EQ(outcomeOf([&] { return facade(demo->url()).createFocusSession(setUpUser); }), "ok");
    EXPECT_EQ(nextDifferentFrom(events, "none"), "focus_session_1 idle");
}

TEST_F(DemoDeploymentWriteFailureTest, APeriodsEndThatCannotBeKeptIsNotShownAndIsTriedAgainLater) {
    tidewell::testing::Inbox<std::string> events;
    startFocusingFor25Minutes(events);
    // A mutation that changes nothing is answered after every change before it.
    const auto afterEarlierChanges = [&] {
        EXPECT_EQ(outcomeOf([&] { return facade(demo->url()).createFocusSession(setUpUser); }), "ok");
    };
    failWrites();

    // The period ends but cannot be kept: one failure is logged, and clients still see focus.
    advanceClock(std::chrono::minutes(25));
    afterEarlierChanges();
    EXPECT_EQ(failedWrites(), 1u);
    EXPECT_EQ(sessionSeenNow(), "focus_session_1 focus");

    // Not again at once, which would spin while the disk stays full.
    advanceClock(std::chrono::seconds(14));
    afterEarlierChanges();
    EXPECT_EQ(failedWrites(), 1u);

    letWritesThrough();
    // 15 seconds after the failure, the move on is tried again, kept, and pushed.
    advanceClock(std::chrono::seconds(1));
    EXPECT_EQ(nextDifferentFrom(events, "focus_session_1 focus"), "focus_session_1 break");
}

TEST_F(DemoDeploymentTest, ARefusedMutationReachesTheCallerAndChangesNothing) {
    tidewell::testing::Inbox<std::string> events;
    observeFocusSession(events);
    EXPECT_EQ(events.take(), "none");

    // Names a session that does not exist, so the deployment refuses it.
    const std::string outcome =
        outcomeOf([&] { return facade(demo->url()).startBreakSession(setUpUser, "focus_session_9", 5); });

    EXPECT_THAT(outcome, HasSubstr("No focus session has the identifier \"focus_session_9\"."));
    // A later creation still yields focus_session_1, so the refused call used up no identifier and
    // changed nothing.
    EXPECT_EQ(outcomeOf([&] { return facade(demo->url()).createFocusSession(setUpUser); }), "ok");
    EXPECT_EQ(nextDifferentFrom(events, "none"), "focus_session_1 idle");
}

TEST_F(DemoDeploymentTest, AMutationOverALimitFailsForTheAppNamingTheFieldAndTheLimitAndStoresNothing) {
    const auto stored = [&] {
        std::ifstream file(folder / "demo-account.json");
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string storedBefore = stored();
    std::vector<std::string> sites;
    // Indices 0 through 8192 give 8193 sites, one over the 8192 a list may hold.
    for (int index = 0; index <= 8192; ++index) sites.push_back("site" + std::to_string(index) + ".example");
    const auto save = [&] {
        return outcomeOf(
            [&] { return facade(demo->url()).updateBlocklist(setUpUser, "blocklist_evening", "Evening", sites, {}); });
    };

    EXPECT_THAT(save(), HasSubstr("\"urls\" holds 8193 values; a list holds at most 8192."));
    EXPECT_EQ(stored(), storedBefore);

    // At exactly 8192 sites the save succeeds and the stored file changes.
    sites.pop_back();
    EXPECT_EQ(save(), "ok");
    EXPECT_NE(stored(), storedBefore);
}

TEST_F(DemoDeploymentTest, EachDemoUserReadsAndChangesOnlyTheirOwnAccount) {
    tidewell::testing::Inbox<std::string> setUp;
    tidewell::testing::Inbox<std::string> newcomer;
    observeSetup(setUp, setUpUser);
    observeSetup(newcomer, newUser);
    EXPECT_EQ(setUp.take(), "set up");
    EXPECT_EQ(newcomer.take(), "needs setup");

    // Completed on the main actor for the newcomer's subject only; the set-up user's settings are
    // untouched.
    onMain([&] { demo->completeWebOnboarding(newDemoUser.subject); });
    EXPECT_EQ(nextDifferentFrom(newcomer, "needs setup"), "set up");

    // Created as the newcomer, so only that account gains a session.
    EXPECT_EQ(outcomeOf([&] { return facade(demo->url()).createFocusSession(newUser); }), "ok");
    expectOnlyTheNewcomerHasAFocusSession();
}

TEST_F(DemoDeploymentTest, AMutationBeforeTheSignInWaitsForItAndRunsAsTheSignedInUser) {
    RawSyncConnection connection(syncPort());
    connection.send(watchFocusSession());
    connection.send(createFocusSession());
    // Before sign-in the query's Transition reads no records, and the mutation waits.
    EXPECT_FALSE(readsRecords(connection.readUntil("Transition"))) << "nobody is signed in yet";

    // Signing in lets the waiting mutation run as the newcomer; the records arrive before its
    // MutationResponse.
    connection.send(signIn(newUser.rawValue));
    const auto answered = connection.readUntil("MutationResponse");
    EXPECT_TRUE(readsRecords(answered));
    EXPECT_EQ(answered.back()["success"], true);

    expectOnlyTheNewcomerHasAFocusSession();
}

TEST_F(DemoDeploymentTest, TokensNotSignedByThisRunReadNothingAndChangeNothing) {
    const std::string claims =
        testing::base64URL(R"({"iss":"https://demo.tidewell.test","sub":"demo-user","exp":4102444800})");
    // Each entry fails in its own way. "unsigned" uses alg none with an empty signature, and
    // "forged" comes from a minter with its own key and the same issuer. "expired" was minted a
    // minute past its lifetime, and the last pairs setUpUser's header and claims with newUser's
    // signature.
    const std::map<std::string, std::string> tokens{
        {"garbage", "header.payload.signature"},
        {"unsigned", testing::base64URL(R"({"alg":"none","typ":"JWT"})") + "." + claims + "."},
        {"forged", DemoTokenMinter("https://demo.tidewell.test").mint(clock.now())},
        {"expired", minter->mint(clock.now() - DemoTokenMinter::lifetime - std::chrono::minutes(1))},
        {"another user's signature",
         [&] {
             const std::string other = minter->mint(clock.now(), newDemoUser);
             const std::string mine = setUpUser.rawValue;
             return mine.substr(0, mine.rfind('.')) + other.substr(other.rfind('.'));
         }()},
    };
    // Each token on a fresh connection must read nothing, draw an AuthError and fail the mutation
    // sent before it.
    for (const auto& [kind, offered] : tokens) {
        RawSyncConnection connection(syncPort());
        connection.send(watchFocusSession());
        connection.send(createFocusSession());
        connection.send(signIn(offered));
        const auto answered = connection.readUntil("MutationResponse");
        EXPECT_FALSE(readsRecords(answered)) << kind;
        EXPECT_TRUE(std::ranges::any_of(answered, [](const json& m) { return m["type"] == "AuthError"; })) << kind;
        EXPECT_EQ(answered.back()["success"], false) << kind;
    }

    // Afterwards the genuine set-up user still sees no session, so no refused mutation ran.
    tidewell::testing::Inbox<std::string> events;
    observeFocusSession(events);
    EXPECT_EQ(events.take(), "none");
}

TEST_F(DemoDeploymentTest, RefusesUpgradesFromBrowserPagesAndToOtherHostNames) {
    const std::uint16_t port = syncPort();
    // Any Origin header, even "null", is refused, as is any Host other than the loopback address
    // and port, including localhost.
    const std::map<std::string, std::map<std::string, std::string>> refused{
        {"an origin", {{"Origin", "http://127.0.0.1:1"}}},
        {"a null origin", {{"Origin", "null"}}},
        {"a rebound host", {{"Host", "rebound.example:" + std::to_string(port)}}},
        {"localhost", {{"Host", "localhost:" + std::to_string(port)}}},
    };
    for (const auto& [what, headers] : refused)
        EXPECT_THROW(RawSyncConnection(port, headers), boost::system::system_error) << what;
    EXPECT_NO_THROW(RawSyncConnection{port});
}

// A page of any site, even one on loopback, runs in the user's browser with the
// user's reach to every local port.
TEST_F(DemoDeploymentTest, APageServedFromAnotherLoopbackPortCannotOpenTheSyncSocket) {
    if (const auto missing = tidewell::testing::chromiumMissing()) GTEST_SKIP() << *missing;
    boost::asio::io_context io;
    // The pages server runs on its own io_context and free port, separate from the deployment's
    // main actor.
    const auto pages = DemoPagesServer::start(io, 0, minter, clock, platform::Logger("test", "DemoPages", log),
                                              [](std::string_view) {});
    tidewell::testing::HeadlessChromium browser(io);
    // Turns the deployment's http URL into its ws URL by replacing the first four characters.
    const std::string syncSocket = "ws" + demo->url().substr(4) + "/api/sync";
    json opened;
    boost::asio::co_spawn(
        io,
        [&]() -> boost::asio::awaitable<void> {
            tidewell::testing::BrowserTab tab = co_await browser.open(pages->url() + "/blocked-page");
            // Resolves true if the page's WebSocket opens and false on error.
            opened = co_await tab.evaluate("new Promise(resolve => { const socket = new WebSocket(" +
                                           json(syncSocket).dump() +
                                           "); socket.onopen = () => resolve(true); socket.onerror = () => "
                                           "resolve(false); })");
            // Stops io once the page has answered, so io.run below returns.
            io.stop();
        },
        [](std::exception_ptr failure) {
            // Rethrows any coroutine failure out of io.run, so it fails the test instead of being
            // dropped.
            if (failure) std::rethrow_exception(failure);
        });
    io.run();
    // False means the deployment refused the browser page's upgrade.
    EXPECT_EQ(opened, false);
}

}  // namespace
}  // namespace tidewell::localdeployment
