/*
 * Starts the routine store against the fake deployment, waits for the first complete snapshot and
 * four open connections, then saves the blocklist from a coroutine on the main actor. The test
 * reads the mutation the deployment received and serves a renamed blocklist. It then checks that
 * the save reports success, that all four queries open again, and that the new name reaches the
 * snapshot with four observations still open.
 */
#include "routines/support/RoutineStoreEndToEndTest.h"

#include <gtest/gtest.h>

// The routine store through the real backend facade, against the fake
// deployment on loopback.
namespace tidewell::testing {
namespace {

using nlohmann::json;

// One blocklist "b1" with one site and no filters, under the given name, as the deployment serves
// it.
json blocklistJson(const std::string& name) {
    return {{"_id", "b1"},
            {"name", name},
            {"urls", json::array({"news.example"})},
            {"selectedFilters", json::array()},
            {"filters", json::array()}};
}

class WebsiteBlockingStoreEndToEndTest : public RoutineStoreEndToEndTest {
protected:
    void SetUp() override {
        RoutineStoreEndToEndTest::SetUp();
        serveAndCreateStore(json::array({blocklistJson("Work")}), json::array());
    }

    // Skips snapshots until one has the blocklist named `name` and the settings applied.
    void waitForBlocklistNamed(const std::string& name) {
        // The predicate requires completed onboarding and exactly one blocklist with the wanted
        // name.
        waitForSnapshot([&](const WebsiteBlockingSnapshot& snapshot) {
            return snapshot.hasCompletedOnboarding && snapshot.blocklists.size() == 1 &&
                   snapshot.blocklists[0].name == name;
        });
    }
};

TEST_F(WebsiteBlockingStoreEndToEndTest, ASaveReopensTheFourQueriesAndTheSavedDataReturns) {
    onMain([&] { store->start(token, true); });
    waitForBlocklistNamed("Work");
    deployment->wait_until_open_connections_are(4);

    Inbox<bool> saved;
    onMain([&] {
        // Store, token and inbox come in as coroutine parameters, so the coroutine frame keeps
        // them after the outer lambda returns.
        mainActor.spawn(
            [](std::shared_ptr<WebsiteBlockingStore> s, AuthToken t, Inbox<bool>& r) -> boost::asio::awaitable<void> {
                // Named first: GCC 12 mishandles temporaries inside a co_await.
                WebsiteBlocklist blocklist{.id = "b1", .name = "Work"};
                // The blank second URL travels unchanged into the mutation's arguments.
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
    // The renamed blocklist is served before the test waits for the save's result.
    deployment->set_query_value("blocked_lists:getBlocklists", json::array({blocklistJson("Saved")}));
    EXPECT_TRUE(saved.take());

    EXPECT_EQ(reopenedQueries(), allQueries) << "the four queries open again after the write";
    waitForBlocklistNamed("Saved");
    // Four observations again after the save, so the reopened queries replace the earlier ones
    // instead of adding to them.
    EXPECT_EQ(onMain([&] { return store->openObservationCount(); }), 4u);
}

}  // namespace
}  // namespace tidewell::testing
