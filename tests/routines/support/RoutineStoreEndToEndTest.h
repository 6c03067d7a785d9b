#pragma once

#include "account/support/FacadeFixture.h"
#include "routines/WebsiteBlockingStore.h"
#include "support/Inbox.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace tidewell::testing {

// The routine store through the real backend facade, against the fake
// deployment on loopback; every snapshot it publishes lands in `snapshots`.
class RoutineStoreEndToEndTest : public FacadeFixture {
protected:
    // Serves the blocklists and routines given, no filters and a finished setup,
    // and builds the store; it is not started.
    void serveAndCreateStore(const nlohmann::json& blocklists, const nlohmann::json& routines) {
        deployment->serve({.query_values = {{"blocked_lists:getBlocklists", blocklists},
                                            {"filters:getFilters", nlohmann::json::array()},
                                            {"scheduled_sessions:getScheduledSessions", routines},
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

    // Skips snapshots until one matches.
    WebsiteBlockingSnapshot waitForSnapshot(const std::function<bool(const WebsiteBlockingSnapshot&)>& matches) {
        for (;;) {
            WebsiteBlockingSnapshot snapshot = snapshots.take();
            if (matches(snapshot)) return snapshot;
        }
    }

    // The queries the client opens again, until all four are back.
    std::set<std::string> reopenedQueries() {
        std::set<std::string> reopened;
        while (reopened.size() < allQueries.size()) {
            const nlohmann::json change = deployment->next_message_of_type("ModifyQuerySet");
            for (const nlohmann::json& modification : change.at("modifications")) {
                if (modification.at("type") == "Add") reopened.insert(modification.at("udfPath").get<std::string>());
            }
        }
        return reopened;
    }

    inline static const std::set<std::string> allQueries{"blocked_lists.js:getBlocklists", "filters.js:getFilters",
                                                         "scheduled_sessions.js:getScheduledSessions",
                                                         "user_settings.js:getUserSettings"};

    std::shared_ptr<WebsiteBlockingStore> store;
    platform::Cancellable subscription;
    Inbox<WebsiteBlockingSnapshot> snapshots;
};

}  // namespace tidewell::testing
