#include "account/support/FacadeFixture.h"
#include "platform/logging/MemoryLogSink.h"
#include "routines/WebsiteBlockingStore.h"
#include "support/Inbox.h"

#include <gtest/gtest.h>

#include <set>

// The routine store through the real backend facade, against the fake
// deployment on loopback.
namespace tidewell::testing {
namespace {

using nlohmann::json;

json blocklistJson(const std::string& name) {
    return {{"_id", "b1"},
            {"name", name},
            {"urls", json::array({"news.example"})},
            {"selectedFilters", json::array()},
            {"filters", json::array()}};
}

class WebsiteBlockingStoreEndToEndTest : public FacadeFixture {
protected:
    void SetUp() override {
        FacadeFixture::SetUp();
        deployment->serve({.query_values = {{"blocked_lists:getBlocklists", json::array({blocklistJson("Work")})},
                                            {"filters:getFilters", json::array()},
                                            {"scheduled_sessions:getScheduledSessions", json::array()},
                                            {"user_settings:getUserSettings", {{"accountSetupStatus", "complete"}}}},
                           .function_result = {}});
        auto client = std::make_shared<ConvexFocusSessionClient>(facade());
        onMain([&] {
            store = WebsiteBlockingStore::create(
                client, nullptr, nullptr,
                platform::Logger(std::string(platform::tidewellLogSubsystem), "WebsiteBlockingStore",
                                 std::make_shared<platform::MemoryLogSink>()),
                mainActor);
            subscription = store->snapshot.publisher().sink(
                [this](const WebsiteBlockingSnapshot& snapshot) { snapshots.put(snapshot); });
        });
    }
    void TearDown() override {
        onMain([&] {
            store->reset();
            subscription.cancel();
            store.reset();
        });
        // A write still under way ends before the main actor does.
        deployment->wait_until_no_connection_is_open();
        FacadeFixture::TearDown();
    }

    // Skips snapshots until one has the blocklist named `name` and the settings applied.
    void waitForBlocklistNamed(const std::string& name) {
        for (;;) {
            const WebsiteBlockingSnapshot snapshot = snapshots.take();
            if (snapshot.hasCompletedOnboarding && snapshot.blocklists.size() == 1 &&
                snapshot.blocklists[0].name == name) {
                return;
            }
        }
    }

    std::shared_ptr<WebsiteBlockingStore> store;
    platform::Cancellable subscription;
    Inbox<WebsiteBlockingSnapshot> snapshots;
};

TEST_F(WebsiteBlockingStoreEndToEndTest, ASaveReopensTheFourQueriesAndTheSavedDataReturns) {
    onMain([&] { store->start(token, true); });
    waitForBlocklistNamed("Work");
    deployment->wait_until_open_connections_are(4);

    Inbox<bool> saved;
    onMain([&] {
        mainActor.spawn(
            [](std::shared_ptr<WebsiteBlockingStore> s, AuthToken t, Inbox<bool>& r) -> boost::asio::awaitable<void> {
                // Named first: GCC 12 mishandles temporaries inside a co_await.
                WebsiteBlocklist blocklist{.id = "b1", .name = "Work"};
                std::vector<std::string> urls{"news.example", " "};
                const bool result = co_await s->saveDistractionSet(t, blocklist, urls, {});
                r.put(result);
            }(store, token, saved));
    });
    const json write = deployment->next_message_of_type("Mutation");
    EXPECT_EQ(write.at("udfPath"), "blocked_lists:updateBlocklist");
    EXPECT_EQ(write.at("args").at(0), (json{{"blocklistId", "b1"},
                                            {"name", "Work"},
                                            {"urls", json::array({"news.example", " "})},
                                            {"selectedFilters", json::array()}}));
    deployment->set_query_value("blocked_lists:getBlocklists", json::array({blocklistJson("Saved")}));
    EXPECT_TRUE(saved.take());

    // The four queries open again after the write.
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
    waitForBlocklistNamed("Saved");
    EXPECT_EQ(onMain([&] { return store->openObservationCount(); }), 4u);
}

}  // namespace
}  // namespace tidewell::testing
