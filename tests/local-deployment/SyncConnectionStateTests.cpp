/*
 * Unit tests of one connection's sync state: the query set a client changes through ModifyQuerySet
 * messages, the identity version changed by Authenticate, and the Transition text built from
 * answered modifications. change_query_set takes the message, a bound on held queries and a
 * callback that answers one query by identifier and path. The tests check how often that callback
 * runs, what the state holds afterwards and how many path bytes it counts. The last test checks
 * that WrittenValues gives one shared text per value, and that a transition's size is known before
 * its text is joined.
 */
#include "deployment/SyncConnectionState.h"
#include "deployment/SyncMessages.h"
#include "deployment/TransitionText.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::deployment {
namespace {

using nlohmann::json;

json add(std::uint32_t queryId, const std::string& path) {
    return {{"type", "Add"}, {"queryId", queryId}, {"udfPath", path}, {"args", {json::object()}}};
}

json remove(std::uint32_t queryId) {
    return {{"type", "Remove"}, {"queryId", queryId}};
}

json authenticate(std::uint32_t baseVersion) {
    return {{"type", "Authenticate"}, {"baseVersion", baseVersion}, {"tokenType", "None"}};
}

// Appends the modification's pieces to a PiecedText and parses the joined text, so tests compare
// JSON values rather than byte layouts.
json parsed(const ModificationText& modification) {
    PiecedText text;
    modification.append_to(text);
    return json::parse(text.joined());
}

json endVersion(SyncConnectionState& state, std::uint64_t ts) {
    // A transition with no modifications shows the versions the state has reached without touching
    // the query set.
    return json::parse(state.transition({}, ts).text())["endVersion"];
}

TEST(SyncConnectionStateTest, CountsTheBytesOfEveryPathItKeeps) {
    struct Step {
        std::string what;
        json modifications;
        std::size_t held;
    };
    // Held bytes are the path lengths of kept queries. 'a:one' (5) plus 'bb:two' (6) is 11;
    // 'ccc:three' (9) plus 6 is 15; removing query 1 leaves 9; an unknown removal changes nothing;
    // a replacement that is not kept leaves 0. The last step expects 10, so 'a.js:one' counts as
    // the five bytes of 'a:one', once for each of the two identifiers.
    const std::vector<Step> steps{
        {"two added", {add(0, "a:one"), add(1, "bb:two")}, 11},
        {"one replaced by a longer one", {add(0, "ccc:three")}, 15},
        {"one removed", {remove(1)}, 9},
        {"one removed that was never there", {remove(7)}, 9},
        {"one replaced by one that is not kept", {add(0, "refused:one")}, 0},
        {"one path under two identifiers", {add(2, "a.js:one"), add(3, "a:one")}, 10},
    };
    SyncConnectionState state;
    std::uint32_t version = 0;
    for (const Step& step : steps) {
        // Each message follows the last one: its base version is the previous new version.
        const json message{{"type", "ModifyQuerySet"},
                           {"baseVersion", version},
                           {"newVersion", version + 1},
                           {"modifications", step.modifications}};
        ++version;
        // The bound of 12 is never reached, so only the callback's kept flag decides what is held.
        state.change_query_set(message, steps.size() * 2, [](std::uint32_t, const std::string& path) {
            return SyncConnectionState::Answer{.modification = std::nullopt, .kept = path != "refused:one"};
        });
        EXPECT_EQ(state.held_bytes(), step.held) << step.what;
    }
}

json querySetChange(std::uint32_t newVersion, json modifications) {
    return {{"type", "ModifyQuerySet"},
            {"baseVersion", newVersion - 1},
            {"newVersion", newVersion},
            {"modifications", std::move(modifications)}};
}

// What the server was asked to answer, by query identifier and path.
using Asked = std::vector<std::pair<std::uint32_t, std::string>>;

TEST(SyncConnectionStateTest, AnswersEachQueryOnceForItsLastChangeInTheMessage) {
    struct Case {
        std::string what;
        json modifications;
        Asked asked;
        std::vector<std::string> answered;
        std::size_t held;
    };
    // An array of 2,640 copies of the same addition, which must still be answered only once.
    const json sameAgainAndAgain(2'640, add(0, "routines:list"));
    // Only the last change to each identifier counts. An addition then a removal is never asked,
    // and only the state's own QueryRemoved is answered. In the last case the answers follow the
    // message's order, 1 before 0.
    const std::vector<Case> cases{
        {"one added again and again", sameAgainAndAgain, {{0, "routines:list"}}, {"added 0"}, 1},
        {"one added, then added with another path", {add(0, "a:one"), add(0, "b:two")}, {{0, "b:two"}}, {"added 0"}, 1},
        {"one added, then removed", {add(0, "a:one"), remove(0)}, {}, {"QueryRemoved 0"}, 0},
        {"one removed, then added", {remove(0), add(0, "a:one")}, {{0, "a:one"}}, {"added 0"}, 1},
        {"two, each twice",
         {add(1, "b:two"), add(0, "a:one"), add(1, "b:two"), add(0, "a:one")},
         {{1, "b:two"}, {0, "a:one"}},
         {"added 1", "added 0"},
         2},
    };
    for (const Case& c : cases) {
        SyncConnectionState state;
        Asked asked;
        // A bound of 2 suffices for every case. The callback answers with a bare string, so the
        // answered entries tell the callback's answers apart from the state's own QueryRemoved
        // objects.
        const auto answers = state.change_query_set(
            querySetChange(1, c.modifications), 2, [&](std::uint32_t id, const std::string& path) {
                asked.emplace_back(id, path);
                return SyncConnectionState::Answer{.modification =
                                                       ModificationText(json("added " + std::to_string(id)))};
            });
        EXPECT_EQ(asked, c.asked) << c.what;
        std::vector<std::string> answered;
        for (const ModificationText& text : answers) {
            const json answer = parsed(text);
            answered.push_back(answer.is_string() ? answer.get<std::string>()
                                                  : answer["type"].get<std::string>() + " " + answer["queryId"].dump());
        }
        EXPECT_EQ(answered, c.answered) << c.what;
        EXPECT_EQ(state.queries().size(), c.held) << c.what;
    }
}

// Refused before any answer is made, and the state is as it was.
TEST(SyncConnectionStateTest, RefusesAMessageThatWouldHoldTooManyQueriesOrChangesInAnUnknownWay) {
    struct Case {
        std::string what;
        json modifications;
        bool refused;
    };
    // The state starts with query 0 held under a bound of 3. Adding 1 and 2 reaches 3 held. Adding
    // a third makes 4 and is refused, even for a path that would not be kept, because the count is
    // checked before any answer. Removing 0 brings the count back to 3, but removing an unheld 9
    // does not. Re-adding 0 replaces it rather than adding.
    const std::vector<Case> cases{
        {"up to the bound", {add(1, "a:one"), add(2, "a:one")}, false},
        {"one past it", {add(1, "a:one"), add(2, "a:one"), add(3, "a:one")}, true},
        {"one past it, of a function not kept", {add(1, "a:one"), add(2, "a:one"), add(3, "refused:one")}, true},
        {"one past it, and one removed", {add(1, "a:one"), add(2, "a:one"), add(3, "a:one"), remove(0)}, false},
        {"one past it, and one removed that is not held",
         {add(1, "a:one"), add(2, "a:one"), add(3, "a:one"), remove(9)},
         true},
        {"the held one again, and two more", {add(0, "b:two"), add(1, "a:one"), add(2, "a:one")}, false},
        {"a change of no type it knows", json::array({{{"type", "Replace"}, {"queryId", 1}, {"udfPath", "a:one"}}}),
         true},
        {"a change whose type is no text", json::array({{{"type", 1}, {"queryId", 1}, {"udfPath", "a:one"}}}), true},
    };
    for (const Case& c : cases) {
        SyncConnectionState state;
        const auto answer = [](std::uint32_t, const std::string& path) {
            return SyncConnectionState::Answer{.modification = std::nullopt, .kept = path != "refused:one"};
        };
        // Sets up the held query 0 at query-set version 1 before each case.
        state.change_query_set(querySetChange(1, {add(0, "a:one")}), 3, answer);
        std::size_t answered = 0;
        const auto counting = [&](std::uint32_t id, const std::string& path) {
            ++answered;
            return answer(id, path);
        };
        if (!c.refused) {
            EXPECT_NO_THROW(state.change_query_set(querySetChange(2, c.modifications), 3, counting)) << c.what;
            continue;
        }
        // A refused message leaves no trace: no answer is asked for, the query map is as before
        // and the query-set version is still 1.
        EXPECT_ANY_THROW(state.change_query_set(querySetChange(2, c.modifications), 3, counting)) << c.what;
        EXPECT_EQ(answered, 0u) << c.what;
        EXPECT_EQ(state.queries(), (std::map<std::uint32_t, std::string>{{0, "a:one"}})) << c.what;
        EXPECT_EQ(endVersion(state, 1)["querySet"], 1) << c.what;
    }
}

// The identity's next version would wrap to 0, the version of no sign-in.
TEST(SyncConnectionStateTest, RefusesTheBaseVersionThatHasNoNextOne) {
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    SyncConnectionState state;
    // Base version largest - 1 moves the identity to largest.
    state.authenticate(authenticate(largest - 1));
    EXPECT_EQ(endVersion(state, 1)["identity"], largest);

    // largest has no next version, so the sign-in throws and the identity stays where it was.
    EXPECT_THROW(state.authenticate(authenticate(largest)), UnusableMessage);
    EXPECT_EQ(endVersion(state, 2)["identity"], largest);
}

// A value that many identifiers and connections ask for is written once and
// sent from where it lies: each transition refers to it rather than holding a
// copy, yet counts all its bytes. The size is known before the text is made.
TEST(SyncConnectionStateTest, ATransitionIsMeasuredBeforeItIsWrittenAndSharesOneTextOfEachValue) {
    // Quotes and a non-ASCII character check that the transition's text parses back to exactly
    // this value.
    const json value{{"urls", json::array({"a.example", "b.example"})}, {"name", "Work \"deep\" \u00e9"}};
    WrittenValues values;
    std::size_t computed = 0;
    const auto compute = [&] {
        ++computed;
        return value.dump();
    };
    // text_of computes a key's text once; the second call returns the same text without calling
    // compute.
    const ValueText shared = values.text_of("lists:get", compute);
    EXPECT_EQ(values.text_of("lists:get", compute), shared);
    EXPECT_EQ(computed, 1u);
    const auto answer = [&](SyncConnectionState& state, std::uint64_t ts) {
        std::vector<ModificationText> modifications;
        // Three identifiers refer to the same shared text; the fourth modification is plain JSON.
        for (std::uint32_t id = 0; id < 3; ++id) modifications.push_back(ModificationText::query_updated(id, shared));
        modifications.emplace_back(json{{"type", "QueryRemoved"}, {"queryId", 9}});
        return state.transition(std::move(modifications), ts);
    };
    SyncConnectionState one;
    // Only 'one' signs in, so its identity goes from 0 to 1 while the other's stays 0.
    one.authenticate(authenticate(0));
    SyncConnectionState other;
    const TransitionText transition = answer(one, 42);
    const TransitionText othersTransition = answer(other, 43);
    // Eight owners: the local handle, the store's entry, and three references in each of the two
    // transitions.
    EXPECT_EQ(shared.use_count(), 8) << "one text, not a copy per identifier or connection";
    for (const TransitionText* sent : {&transition, &othersTransition}) {
        std::size_t sharing = 0;
        // A piece starting at the shared text's address is that text itself, not a copy of its
        // bytes.
        for (const std::string_view piece : sent->pieced().pieces()) sharing += piece.data() == shared->data();
        EXPECT_EQ(sharing, 3u) << "each identifier's value is the shared text itself";
    }

    const std::string text = transition.text();
    // size() is measured before text() writes the transition, and the two must match exactly.
    EXPECT_EQ(transition.size(), text.size());
    EXPECT_EQ(othersTransition.size(), othersTransition.text().size());
    const json written = json::parse(text);
    EXPECT_EQ(written["type"], "Transition");
    EXPECT_EQ(written["startVersion"]["identity"], 0);
    EXPECT_EQ(written["endVersion"]["identity"], 1);
    EXPECT_EQ(json::parse(othersTransition.text())["endVersion"]["identity"], 0);
    ASSERT_EQ(written["modifications"].size(), 4u);
    for (std::uint32_t id = 0; id < 3; ++id) {
        EXPECT_EQ(written["modifications"][id],
                  (json{{"type", "QueryUpdated"}, {"queryId", id}, {"value", value}, {"logLines", json::array()}}));
    }
    EXPECT_EQ(written["modifications"][3], (json{{"type", "QueryRemoved"}, {"queryId", 9}}));

    // An empty transition is measured the same way and writes an empty modifications array.
    const TransitionText empty = one.transition({}, 44);
    EXPECT_EQ(empty.size(), empty.text().size());
    EXPECT_EQ(json::parse(empty.text())["modifications"], json::array());

    // A changed value is written afresh; what was sent of the old one stays as it was.
    values.forget("lists:get");
    const ValueText changed = values.text_of("lists:get", [] { return json("changed").dump(); });
    EXPECT_EQ(*changed, R"("changed")");
    EXPECT_EQ(json::parse(transition.text())["modifications"][0]["value"], value);
}

}  // namespace
}  // namespace tidewell::deployment
