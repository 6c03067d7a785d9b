/*
 * Drives a routine edit end to end. A fake deployment serves one blocklist and one routine, the
 * real store opens its queries, and RoutineDetailScreen edits that routine. The test types a site,
 * submits and saves, then checks the mutation the deployment receives. It answers by changing the
 * served blocklist and waits for the screen to close, the queries to reopen and the new URLs to
 * arrive. Store and host work runs through onMain.
 */
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/routines/MacRoutine.h"
#include "platform/ui/Text.h"
#include "platform/ui/ViewHost.h"
#include "routines/RoutineDetailScreen.h"
#include "routines/support/RoutineStoreEndToEndTest.h"
#include "support/TemporaryFolder.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

// A save in the routine editor, through the real routine store and backend
// facade, against the fake deployment on loopback.
namespace tidewell::testing {
namespace {

using nlohmann::json;
namespace ui = platform::ui;
namespace kind = platform::ui::kind;

// A blocklist document with _id b1 and no filters, in the shape the deployment serves.
json workBlocklist(const json& urls) {
    return {{"_id", "b1"},
            {"name", "Work"},
            {"urls", urls},
            {"selectedFilters", json::array()},
            {"filters", json::array()}};
}

// The routine embeds the same blocklist, so the routine and blocklist queries agree on the URLs.
json eveningsRoutine(const json& urls) {
    return {{"_id", "r1"},
            {"name", "Evenings"},
            {"activated", true},
            {"startTimeHour", 18},
            {"startTimeMinute", 0},
            {"endTimeHour", 22},
            {"endTimeMinute", 0},
            {"repeatOn", json::array({"monday"})},
            {"blocklistIds", json::array({"b1"})},
            {"blocklists", json::array({workBlocklist(urls)})}};
}

class RoutineEditorEndToEndTest : public RoutineStoreEndToEndTest {
protected:
    void SetUp() override {
        RoutineStoreEndToEndTest::SetUp();
        const json urls = json::array({"news.example"});
        // The store is started only after the deployment serves both documents.
        serveAndCreateStore(json::array({workBlocklist(urls)}), json::array({eveningsRoutine(urls)}));
        onMain([&] { store->start(token, true); });
    }
    void TearDown() override {
        // The host is released on the main actor before the base fixture tears down.
        onMain([&] { host.reset(); });
        RoutineStoreEndToEndTest::TearDown();
    }

    // Skips snapshots until the blocklist holds exactly `urls` and the routine has arrived.
    WebsiteBlockingSnapshot waitForSites(const std::vector<std::string>& urls) {
        return waitForSnapshot([&](const WebsiteBlockingSnapshot& snapshot) {
            return snapshot.scheduledSessions.size() == 1 && snapshot.blocklists.size() == 1 &&
                   snapshot.blocklists[0].urls.items() == urls;
        });
    }

    TemporaryFolder folder;
    // Selection storage lives in a temporary folder and is created at the epoch time point.
    std::shared_ptr<MacAppBlockingSelectionStore> selections = std::make_shared<MacAppBlockingSelectionStore>(
        folder / "MacAppBlockingSelections.json", std::chrono::system_clock::time_point(),
        platform::Logger("tests", "MacAppBlocking", std::make_shared<platform::MemoryLogSink>()));
    std::shared_ptr<ui::ViewHost> host;
    // onBack puts true here; the test takes it after answering the mutation.
    Inbox<bool> closed;
};

TEST_F(RoutineEditorEndToEndTest, SavedSitesGoOutAsTheBlocklistMutationAndReturnThroughTheReopenedQueries) {
    const WebsiteBlockingSnapshot opened = waitForSites({"news.example"});
    // Editing begins only after the deployment reports four open connections.
    deployment->wait_until_open_connections_are(4);

    onMain([&] {
        const MacRoutine routine = macRoutines(opened, std::nullopt).front();
        host = ui::ViewHost::create(RoutineDetailScreen{.mode = RoutineDetailMode::edit(routine),
                                                        .token = token,
                                                        .snapshot = opened,
                                                        .blockingDataStore = store,
                                                        .appBlockingSelectionStore = selections,
                                                        .onSelectApps = [] {},
                                                        .onBack = [this] { closed.put(true); },
                                                        .mainActor = mainActor},
                                    mainActor, clock);
        const ui::Node& field = *host->tree().find<kind::TextField>();
        // Typed as "Games.Example"; the mutation carries "games.example", appended after the
        // existing URL.
        ASSERT_TRUE(host->type(field, "Games.Example"));
        ASSERT_TRUE(host->submit(*host->tree().find<kind::TextField>()));
        ASSERT_TRUE(host->press(*host->tree().findText("Save")->enclosing<kind::Button>()));
    });

    const json write = deployment->next_message_of_type("Mutation");
    EXPECT_EQ(write.at("udfPath"), "blocked_lists:updateBlocklist");
    // The mutation sends the whole blocklist with both URLs, not just the added one.
    EXPECT_EQ(write.at("args").at(0), (json{{"blocklistId", "b1"},
                                            {"name", "Work"},
                                            {"urls", json::array({"news.example", "games.example"})},
                                            {"selectedFilters", json::array()}}));
    const json saved = json::array({"news.example", "games.example"});
    // Changing the served query value is what brings the saved URLs back to the store.
    deployment->set_query_value("blocked_lists:getBlocklists", json::array({workBlocklist(saved)}));
    EXPECT_TRUE(closed.take());

    // Every query the store had open is opened again after the save.
    EXPECT_EQ(reopenedQueries(), allQueries);
    waitForSites({"news.example", "games.example"});
    // The screen shows "Updated" once the new URLs have come back.
    EXPECT_TRUE(onMain([&] { return host->tree().findText("Updated") != nullptr; }));
}

}  // namespace
}  // namespace tidewell::testing
