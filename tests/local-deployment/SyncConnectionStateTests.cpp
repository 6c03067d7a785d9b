#include "deployment/SyncConnectionState.h"
#include "deployment/SyncMessages.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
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
        state.change_query_set(message, [](std::uint32_t, const std::string& path) {
            return SyncConnectionState::Answer{.modification = std::nullopt, .kept = path != "refused:one"};
        });
        EXPECT_EQ(state.held_bytes(), step.held) << step.what;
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
