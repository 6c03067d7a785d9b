// The local deployment's data file as anything could have left it: the
// account it opens, whatever the file holds, then serves a signed-in peer
// that watches every query, runs each mutation on the records the seeds name,
// and lets the periods it finds run out. Nothing crashes or throws out, and
// the deployment's checks hold (see DemoDeploymentDriver).
#include "DemoAccount.h"
#include "fuzz/support/DemoDeploymentDriver.h"
#include "support/fuzz/FuzzDriver.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tidewell::fuzzing {
namespace {

using nlohmann::json;

// Builds one Mutation frame as JSON text, with its request id and function path set from the
// arguments.
std::string mutation(std::uint32_t requestId, const char* path, json arguments) {
    return json{{"type", "Mutation"}, {"requestId", requestId}, {"udfPath", path}, {"args", {std::move(arguments)}}}
        .dump();
}

// Built once by the static initializer and shared by every input, so only the data file changes
// from run to run.
const std::vector<std::string>& script() {
    static const std::vector<std::string> lines = [] {
        // Moves the query set from version 0 to 1, adding each demo query with ids counted up from
        // 0 in the order queryNames gives them.
        json watch{{"type", "ModifyQuerySet"}, {"baseVersion", 0}, {"newVersion", 1}, {"modifications", json::array()}};
        std::uint32_t queryId = 0;
        for (const std::string& query : localdeployment::DemoAccount::queryNames())
            watch["modifications"].push_back(
                {{"type", "Add"}, {"queryId", queryId++}, {"udfPath", query}, {"args", {json::object()}}});
        const json session{{"sessionId", "s"}};
        // Connect comes first, then the watch and the sign-in, so later mutations run as a
        // signed-in peer that already watches every query. The '+' lines are handed to the driver
        // unchanged between the frames. The mutations reuse the ids "s", "b", "r" and "f", so each
        // later one can hit a record that an earlier one or the data file made. Request ids 0 to 6
        // are each used once.
        return std::vector<std::string>{
            json{{"type", "Connect"}, {"sessionId", "fuzz"}, {"connectionCount", 0}}.dump(),
            watch.dump(),
            json{{"type", "Authenticate"}, {"baseVersion", 0}, {"tokenType", "User"}, {"value", "demo-user"}}.dump(),
            "+1",
            mutation(0, "focus_sessions:createFocusSession", json::object()),
            mutation(1, "focus_sessions:updateFocusSessionBlocklists", {{"sessionId", "s"}, {"blocklistIds", {"b"}}}),
            mutation(2, "focus_sessions:startWorkSession", {{"sessionId", "s"}, {"countDownDurationMinutes", 1}}),
            "+120",
            mutation(3, "focus_sessions:updateFocusSession",
                     {{"sessionId", "s"}, {"sessionState", "focus"}, {"recordFocusEvent", true}}),
            mutation(4, "blocked_lists:updateBlocklist",
                     {{"blocklistId", "b"}, {"name", "b"}, {"urls", {"example.com"}}, {"selectedFilters", {"f"}}}),
            mutation(5, "scheduled_sessions:updateScheduledSession",
                     {{"scheduledSessionId", "r"},
                      {"name", "r"},
                      {"activated", true},
                      {"isPermanent", false},
                      {"startTimeHour", 9},
                      {"startTimeMinute", 0},
                      {"endTimeHour", 17},
                      {"endTimeMinute", 0},
                      {"repeatOn", {"monday"}},
                      {"blocklistIds", {"b"}}}),
            mutation(6, "user_settings:ensureOnboardingProvisioned", json::object()),
            "+3600",
        };
    }();
    return lines;
}

}  // namespace

void fuzzOneInput(std::string_view input) {
    // A fresh scratch folder for each input keeps one run's file from being read by the next.
    const auto dataFile = freshScratchFolder() / "demo-account.json";
    writeFile(dataFile, input);
    // The driver gets a factory rather than an open account. The lambda captures dataFile by
    // reference, which holds because dataFile outlives the driver.
    DemoDeploymentDriver driver([&](const platform::Clock& clock, platform::Logger logger) {
        return localdeployment::DemoAccount::open(dataFile, clock, std::move(logger));
    });
    // Every line of the fixed script runs, whatever the file held.
    for (const std::string& line : script()) driver.run(line);
}

}  // namespace tidewell::fuzzing
