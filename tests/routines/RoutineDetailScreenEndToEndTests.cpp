#include "account/support/FacadeFixture.h"
#include "blocking/MacAppBlockingSelectionStore.h"
#include "blocking/MacRoutine.h"
#include "platform/logging/MemoryLogSink.h"
#include "platform/ui/Text.h"
#include "platform/ui/ViewHost.h"
#include "routines/RoutineDetailScreen.h"
#include "routines/WebsiteBlockingStore.h"
#include "support/Inbox.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>

// A save in the routine editor, through the real routine store and backend
// facade, against the fake deployment on loopback.
namespace tidewell::testing {
namespace {

using nlohmann::json;
namespace ui = platform::ui;
namespace kind = platform::ui::kind;

json workBlocklist(const json& urls) {
    return {{"_id", "b1"},
            {"name", "Work"},
            {"urls", urls},
            {"selectedFilters", json::array()},
            {"filters", json::array()}};
}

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

class RoutineEditorEndToEndTest : public FacadeFixture {
protected:
    void SetUp() override {
        FacadeFixture::SetUp();
        const json urls = json::array({"news.example"});
        deployment->serve(
            {.query_values = {{"blocked_lists:getBlocklists", json::array({workBlocklist(urls)})},
                              {"filters:getFilters", json::array()},
                              {"scheduled_sessions:getScheduledSessions", json::array({eveningsRoutine(urls)})},
                              {"user_settings:getUserSettings", {{"accountSetupStatus", "complete"}}}},
             .function_result = {}});
        auto client = std::make_shared<ConvexFocusSessionClient>(facade());
        onMain([&] {
            store = WebsiteBlockingStore::create(
                client, nullptr, nullptr,
                platform::Logger("tests", "WebsiteBlockingStore", std::make_shared<platform::MemoryLogSink>()),
                mainActor);
            subscription = store->snapshot.publisher().sink(
                [this](const WebsiteBlockingSnapshot& snapshot) { snapshots.put(snapshot); });
            store->start(token, true);
        });
    }
    void TearDown() override {
        onMain([&] {
            host.reset();
            store->reset();
            subscription.cancel();
            store.reset();
        });
        deployment->wait_until_no_connection_is_open();
        FacadeFixture::TearDown();
    }

    // Skips snapshots until the blocklist holds exactly `urls` and the routine has arrived.
    WebsiteBlockingSnapshot waitForSites(const std::vector<std::string>& urls) {
        for (;;) {
            WebsiteBlockingSnapshot snapshot = snapshots.take();
            if (snapshot.scheduledSessions.size() == 1 && snapshot.blocklists.size() == 1 &&
                snapshot.blocklists[0].urls == urls)
                return snapshot;
        }
    }

    std::shared_ptr<WebsiteBlockingStore> store;
    platform::Cancellable subscription;
    Inbox<WebsiteBlockingSnapshot> snapshots;
    TemporaryFolder folder;
    std::shared_ptr<MacAppBlockingSelectionStore> selections = std::make_shared<MacAppBlockingSelectionStore>(
        folder / "MacAppBlockingSelections.json", std::chrono::system_clock::time_point(),
        platform::Logger("tests", "MacAppBlocking", std::make_shared<platform::MemoryLogSink>()));
    std::shared_ptr<ui::ViewHost> host;
    Inbox<bool> closed;
};

TEST_F(RoutineEditorEndToEndTest, SavedSitesGoOutAsTheBlocklistMutationAndReturnThroughTheReopenedQueries) {
    const WebsiteBlockingSnapshot opened = waitForSites({"news.example"});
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
        ASSERT_TRUE(host->type(field, "Games.Example"));
        ASSERT_TRUE(host->submit(*host->tree().find<kind::TextField>()));
        ASSERT_TRUE(host->press(*host->tree().findText("Save")->enclosing<kind::Button>()));
    });

    const json write = deployment->next_message_of_type("Mutation");
    EXPECT_EQ(write.at("udfPath"), "blocked_lists:updateBlocklist");
    EXPECT_EQ(write.at("args").at(0), (json{{"blocklistId", "b1"},
                                            {"name", "Work"},
                                            {"urls", json::array({"news.example", "games.example"})},
                                            {"selectedFilters", json::array()}}));
    const json saved = json::array({"news.example", "games.example"});
    deployment->set_query_value("blocked_lists:getBlocklists", json::array({workBlocklist(saved)}));
    EXPECT_TRUE(closed.take());

    std::set<std::string> reopened;
    while (reopened.size() < 4) {
        const json change = deployment->next_message_of_type("ModifyQuerySet");
        for (const json& modification : change.at("modifications")) {
            if (modification.at("type") == "Add") reopened.insert(modification.at("udfPath").get<std::string>());
        }
    }
    EXPECT_EQ(reopened, (std::set<std::string>{"blocked_lists.js:getBlocklists", "filters.js:getFilters",
                                               "scheduled_sessions.js:getScheduledSessions",
                                               "user_settings.js:getUserSettings"}));
    waitForSites({"news.example", "games.example"});
    EXPECT_TRUE(onMain([&] { return host->tree().findText("Updated") != nullptr; }));
}

}  // namespace
}  // namespace tidewell::testing
