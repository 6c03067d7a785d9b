#include "deployment/SyncConnectionState.h"
#include "deployment/SyncMessages.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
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

TEST(SyncConnectionStateTest, CountsTheBytesOfEveryPathItKeeps) {
    struct Step {
        std::string what;
        json modifications;
        std::size_t held;
    };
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
        const json message{{"type", "ModifyQuerySet"},
                           {"baseVersion", version},
                           {"newVersion", version + 1},
                           {"modifications", step.modifications}};
        ++version;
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
    const json sameAgainAndAgain(2'640, add(0, "routines:list"));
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
        const auto answers = state.change_query_set(
            querySetChange(1, c.modifications), 2, [&](std::uint32_t id, const std::string& path) {
                asked.emplace_back(id, path);
                return SyncConnectionState::Answer{.modification = json("added " + std::to_string(id))};
            });
        EXPECT_EQ(asked, c.asked) << c.what;
        std::vector<std::string> answered;
        for (const json& answer : answers)
            answered.push_back(answer.is_string() ? answer.get<std::string>()
                                                  : answer["type"].get<std::string>() + " " + answer["queryId"].dump());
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
        EXPECT_ANY_THROW(state.change_query_set(querySetChange(2, c.modifications), 3, counting)) << c.what;
        EXPECT_EQ(answered, 0u) << c.what;
        EXPECT_EQ(state.queries(), (std::map<std::uint32_t, std::string>{{0, "a:one"}})) << c.what;
        EXPECT_EQ(state.transition({}, 1)["endVersion"]["querySet"], 1) << c.what;
    }
}

// The identity's next version would wrap to 0, the version of no sign-in.
TEST(SyncConnectionStateTest, RefusesTheBaseVersionThatHasNoNextOne) {
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    SyncConnectionState state;
    state.authenticate(authenticate(largest - 1));
    EXPECT_EQ(state.transition({}, 1)["endVersion"]["identity"], largest);

    EXPECT_THROW(state.authenticate(authenticate(largest)), UnusableMessage);
    EXPECT_EQ(state.transition({}, 2)["endVersion"]["identity"], largest);
}

}  // namespace
}  // namespace tidewell::deployment
