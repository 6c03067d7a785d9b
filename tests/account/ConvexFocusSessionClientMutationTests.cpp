/*
 * Drives each mutation of ConvexFocusSessionClient against the fixture's fake deployment and
 * inspects the messages it receives. A table pairs each call with the function path and the single
 * argument object it must send. One test replays the table, reading each call's Authenticate and
 * Mutation messages and waiting for its connection to close before the next row. Other tests show
 * that any result value means success, that a failed response is thrown as the sync client
 * describes it, and that an unreachable sign-in sends nothing.
 */
#include "account/ConvexFocusSessionClient.h"

#include "account/support/FacadeFixture.h"

#include <gtest/gtest.h>

// The facade's mutations, end to end against a fake deployment: the exact
// arguments each one sends, and what its caller learns.
namespace tidewell {
namespace {

using nlohmann::json;

// An empty subclass, so that TEST_F has a fixture name of its own over FacadeFixture.
class ConvexFocusSessionClientMutationTest : public testing::FacadeFixture {};

using Call = std::function<boost::asio::awaitable<void>(const ConvexFocusSessionClient&, const AuthToken&)>;

// One row: a label for SCOPED_TRACE, the call to make, and the function path and argument object
// the deployment must receive.
struct MutationCase {
    std::string label;
    Call call;
    std::string path;
    json arguments;
};

// The seconds are fractional, so an end time below one millisecond can be expressed.
platform::Instant secondsAfter1970(double seconds) {
    return platform::Instant(std::chrono::duration<double>(seconds));
}

// The draft carries quirks that must reach the deployment unchanged: a name with surrounding
// spaces, an unsorted weekday list with a repeat, and unsorted blocklist ids.
MacRoutineDraft routineDraft() {
    return MacRoutineDraft{
        .name = "  Deep work ",
        .type = ScheduledWebsiteBlockingSessionType::morningFocus,
        .activated = false,
        .isPermanent = false,
        .startTimeHour = 9,
        .startTimeMinute = 5,
        .endTimeHour = 23,
        .endTimeMinute = 45,
        .repeatOn = {WebsiteBlockingWeekday::friday, WebsiteBlockingWeekday::monday, WebsiteBlockingWeekday::friday},
        .blocklistIds = {"b2", "b1"}};
}

// The same draft with no type and with empty lists. It shows that a missing type is left out of
// the arguments, while empty lists are still sent as empty arrays.
MacRoutineDraft untypedEmptyDraft() {
    MacRoutineDraft draft = routineDraft();
    draft.type = std::nullopt;
    draft.activated = true;
    draft.isPermanent = true;
    draft.repeatOn = {};
    draft.blocklistIds = {};
    return draft;
}

// A nullopt optional parameter is left out of the arguments rather than sent as null. The end time
// goes out as a number of milliseconds that keeps its fraction: 1.5 s becomes 1500, and 0.0025 s
// becomes 2.5.
const std::vector<MutationCase> mutations{
    {"create", [](const auto& facade, const auto& token) { return facade.createFocusSession(token); },
     "focus_sessions:createFocusSession", json::object()},
    {"count-up mode",
     [](const auto& facade, const auto& token) {
         // TimerMode::countUp travels as its snake_case text, count_up.
         return facade.updateFocusSessionTimerMode(token, "s1", TimerMode::countUp);
     },
     "focus_sessions:updateFocusSessionTimerMode",
     {{"sessionId", "s1"}, {"timerMode", "count_up"}}},
    {"countdown mode",
     [](const auto& facade, const auto& token) {
         return facade.updateFocusSessionTimerMode(token, "s1", TimerMode::countdown);
     },
     "focus_sessions:updateFocusSessionTimerMode",
     {{"sessionId", "s1"}, {"timerMode", "countdown"}}},
    {"work without minutes",
     [](const auto& facade, const auto& token) {
         // Both minute counts are nullopt, so only sessionId is sent.
         return facade.startWorkSession(token, "s1", std::nullopt, std::nullopt);
     },
     "focus_sessions:startWorkSession",
     {{"sessionId", "s1"}}},
    {"work counting down",
     [](const auto& facade, const auto& token) { return facade.startWorkSession(token, "s1", std::nullopt, 25); },
     "focus_sessions:startWorkSession",
     {{"sessionId", "s1"}, {"countDownDurationMinutes", 25}}},
    {"work with both minutes",
     [](const auto& facade, const auto& token) { return facade.startWorkSession(token, "s1", 600, 50); },
     "focus_sessions:startWorkSession",
     {{"sessionId", "s1"}, {"countUpLimitMinutes", 600}, {"countDownDurationMinutes", 50}}},
    {"break",
     [](const auto& facade, const auto& token) { return facade.startBreakSession(token, "s1", 5); },
     "focus_sessions:startBreakSession",
     {{"sessionId", "s1"}, {"durationMinutes", 5}}},
    {"state only",
     [](const auto& facade, const auto& token) {
         // A false recordFocusEvent is omitted like a missing value; only true is sent.
         return facade.updateFocusSession(token, "s1", FocusSessionState::idle, false, std::nullopt);
     },
     "focus_sessions:updateFocusSession",
     {{"sessionId", "s1"}, {"sessionState", "idle"}}},
    {"state with event and end",
     [](const auto& facade, const auto& token) {
         // FocusSessionState::breakSession travels as "break".
         return facade.updateFocusSession(token, "s1", FocusSessionState::breakSession, true, secondsAfter1970(1.5));
     },
     "focus_sessions:updateFocusSession",
     {{"sessionId", "s1"}, {"sessionState", "break"}, {"recordFocusEvent", true}, {"periodEndTime", 1500}}},
    {"end with a fraction of a millisecond",
     [](const auto& facade, const auto& token) {
         return facade.updateFocusSession(token, "s1", FocusSessionState::focus, false, secondsAfter1970(0.0025));
     },
     "focus_sessions:updateFocusSession",
     {{"sessionId", "s1"}, {"sessionState", "focus"}, {"periodEndTime", 2.5}}},
    {"no blocklists",
     [](const auto& facade, const auto& token) { return facade.updateFocusSessionBlocklists(token, "s1", {}); },
     "focus_sessions:updateFocusSessionBlocklists",
     {{"sessionId", "s1"}, {"blocklistIds", json::array()}}},
    {"blocklists in order",
     [](const auto& facade, const auto& token) {
         return facade.updateFocusSessionBlocklists(token, "s1", {"b2", "b1"});
     },
     "focus_sessions:updateFocusSessionBlocklists",
     {{"sessionId", "s1"}, {"blocklistIds", {"b2", "b1"}}}},
    {"routine",
     [](const auto& facade, const auto& token) { return facade.updateScheduledSession(token, "r1", routineDraft()); },
     "scheduled_sessions:updateScheduledSession",
     {{"scheduledSessionId", "r1"},
      {"name", "  Deep work "},
      {"type", "morning_focus"},
      {"activated", false},
      {"isPermanent", false},
      {"startTimeHour", 9},
      {"startTimeMinute", 5},
      {"endTimeHour", 23},
      {"endTimeMinute", 45},
      {"repeatOn", {"friday", "monday", "friday"}},
      {"blocklistIds", {"b2", "b1"}}}},
    {"routine without a type or days",
     [](const auto& facade, const auto& token) {
         return facade.updateScheduledSession(token, "r1", untypedEmptyDraft());
     },
     "scheduled_sessions:updateScheduledSession",
     {{"scheduledSessionId", "r1"},
      {"name", "  Deep work "},
      {"activated", true},
      {"isPermanent", true},
      {"startTimeHour", 9},
      {"startTimeMinute", 5},
      {"endTimeHour", 23},
      {"endTimeMinute", 45},
      {"repeatOn", json::array()},
      {"blocklistIds", json::array()}}},
    {"blocklist",
     [](const auto& facade, const auto& token) {
         return facade.updateBlocklist(token, "b1", "Social", {"x.com", "reddit.com"}, {"f2", "f1"});
     },
     "blocked_lists:updateBlocklist",
     {{"blocklistId", "b1"}, {"name", "Social"}, {"urls", {"x.com", "reddit.com"}}, {"selectedFilters", {"f2", "f1"}}}},
    {"onboarding", [](const auto& facade, const auto& token) { return facade.ensureOnboardingProvisioned(token); },
     "user_settings:ensureOnboardingProvisioned", json::object()},
};

// Each call must send an Authenticate carrying the raw token and a Mutation whose args list holds
// exactly one object, equal to the row's arguments.
TEST_F(ConvexFocusSessionClientMutationTest, EveryMutationSendsExactlyItsArgumentsWithTheToken) {
    deployment->serve({});
    const auto client = facade();
    for (const auto& mutation : mutations) {
        SCOPED_TRACE(mutation.label);
        // outcomeOf gives "ok" when the call returns, and otherwise the error's description, as
        // the failure test's expectations show.
        EXPECT_EQ(outcomeOf([&] { return mutation.call(client, token); }), "ok");
        EXPECT_EQ(deployment->next_message_of_type("Authenticate").at("value"), token.rawValue);
        const json sent = deployment->next_message_of_type("Mutation");
        EXPECT_EQ(sent.at("udfPath"), mutation.path);
        ASSERT_EQ(sent.at("args").size(), 1u);
        EXPECT_EQ(sent.at("args").at(0), mutation.arguments) << sent.at("args").at(0).dump();
        // Numbers travel as plain JSON numbers, never as tagged 64-bit integers.
        EXPECT_EQ(sent.dump().find("$integer"), std::string::npos);
        // Each call has a connection of its own, closed when it ends.
        deployment->wait_until_no_connection_is_open();
    }
}

// The function_result callback returns whatever next points at, and next is captured by reference.
// So advancing the loop's iterator changes the reply: null, a number, a string, an array and an
// object each must give "ok".
TEST_F(ConvexFocusSessionClientMutationTest, AnyResultCountsAsSuccess) {
    const std::vector<json> results{nullptr, 42, "done", json::array({1, 2}), {{"_id", "fs1"}}};
    auto next = results.begin();
    deployment->serve({.query_values = {}, .function_result = [&](const std::string&, const json&) { return *next; }});
    const auto client = facade();
    for (; next != results.end(); ++next) {
        SCOPED_TRACE(next->dump());
        EXPECT_EQ(outcomeOf([&] { return client.createFocusSession(token); }), "ok");
    }
}

// Nothing is served here; the test answers by hand. The caller runs on its own thread because
// outcomeOf waits for the reply, and the Mutation's requestId is echoed in a failed
// MutationResponse. A plain result reads as "ServerError: " plus the text, while errorData makes
// it "ConvexError: " plus that data as compact JSON.
TEST_F(ConvexFocusSessionClientMutationTest, AFailedMutationThrowsTheSyncClientsError) {
    const auto client = facade();
    const std::vector<std::pair<json, std::string>> failures{
        {{{"result", "Not signed in"}}, "ServerError: Not signed in"},
        {{{"result", "Uncaught ConvexError"}, {"errorData", {{"code", "limit"}}}}, R"(ConvexError: {"code":"limit"})"},
    };
    for (const auto& [failure, expected] : failures) {
        std::promise<std::string> outcome;
        std::thread caller(
            [&] { outcome.set_value(outcomeOf([&] { return client.startBreakSession(token, "s1", 5); })); });
        const json sent = deployment->next_message_of_type("Mutation");
        json response{{"type", "MutationResponse"},
                      {"requestId", sent.at("requestId")},
                      {"success", false},
                      {"logLines", json::array()}};
        // update merges the case's result, and its errorData if any, into the fixed members of the
        // response.
        response.update(failure);
        deployment->send(response);
        deployment->push_transition();
        // get waits until the caller thread has set the outcome. Joining before the loop moves on
        // keeps the thread from outliving outcome, which its lambda captures by reference.
        EXPECT_EQ(outcome.get_future().get(), expected);
        caller.join();
    }
}

// The failure text must not contain the raw token, and the deployment must record no handshake.
TEST_F(ConvexFocusSessionClientMutationTest, AFailedSignInSendsNothing) {
    const auto client = facade(unreachableURL());
    const std::string outcome = outcomeOf([&] { return client.createFocusSession(token); });
    EXPECT_NE(outcome, "ok");
    EXPECT_EQ(outcome.find(token.rawValue), std::string::npos);
    EXPECT_EQ(deployment->handshake_count(), 0u);
}

}  // namespace
}  // namespace tidewell
