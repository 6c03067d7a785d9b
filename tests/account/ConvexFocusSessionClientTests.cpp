#include "account/ConvexFocusSessionClient.h"

#include "support/Inbox.h"
#include "support/deployment/FakeDeployment.h"
#include "sync/client/mobile/client_error.h"

#include <gtest/gtest.h>

#include <thread>

// The facade's live queries over the whole sync client, against a fake
// deployment on loopback, with the main actor on a thread of its own.
namespace tidewell {
namespace {

using nlohmann::json;
using test::FakeDeployment;

std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const sync::ClientError& error) {
        return error.to_string();
    } catch (const std::exception& error) {
        return error.what();
    }
}

class ConvexFocusSessionClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        deployment = FakeDeployment::start();
        mainThread = std::thread([this] { mainActor.run(); });
    }
    void TearDown() override {
        mainActor.post([this] { observations.clear(); });
        mainActor.post([this] { mainActor.stop(); });
        mainThread.join();
    }

    // Opens on the main actor, as the stores do.
    template <class Open>
    void open(Open openObservation) {
        mainActor.post([this, openObservation] { observations.push_back(openObservation()); });
    }
    void cancelAll() {
        mainActor.post([this] {
            for (auto& observation : observations) observation->cancel();
        });
    }

    // The path in its wire form, with the module's ".js".
    std::uint32_t nextAddedQuery(std::string_view udfPath) {
        for (;;) {
            const json change = deployment->next_message_of_type("ModifyQuerySet");
            for (const auto& modification : change.at("modifications")) {
                if (modification.at("type") == "Add") {
                    EXPECT_EQ(modification.at("udfPath"), udfPath);
                    return modification.at("queryId").get<std::uint32_t>();
                }
            }
        }
    }

    std::unique_ptr<FakeDeployment> deployment;
    platform::MainActor mainActor;
    std::thread mainThread;
    std::vector<std::shared_ptr<FocusSessionObservation>> observations;
    const AuthToken token{"header.payload.signature"};
};

TEST_F(ConvexFocusSessionClientTest, FiltersArriveDecodedAndANullFailsOnce) {
    ConvexFocusSessionClient client(*platform::URL::fromString(deployment->url()), mainActor);
    testing::Inbox<std::string> events;
    open([&] {
        return client.observeFilters(token, [&](ObservationResult<std::vector<WebsiteFilter>> result) {
            if (!result) return events.put("failure: " + describe(result.error()));
            std::string names;
            for (const auto& filter : *result) names += filter.name + ";";
            events.put(names);
        });
    });
    EXPECT_EQ(deployment->next_message_of_type("Authenticate").at("value"), token.rawValue);
    const auto queryId = nextAddedQuery("filters.js:getFilters");
    deployment->push_transition({FakeDeployment::query_updated(
        queryId, json::array({{{"_id", "f1"}, {"name", "Social"}}, {{"_id", "f2"}, {"name", "News"}}}))});
    EXPECT_EQ(events.take(), "Social;News;");
    deployment->push_transition({FakeDeployment::query_updated(queryId, nullptr)});
    EXPECT_TRUE(events.take().starts_with("failure: InternalError"));
}

TEST_F(ConvexFocusSessionClientTest, TheReleasePolicyNeedsNoSignInAndANullIsNoPolicy) {
    ConvexFocusSessionClient client(*platform::URL::fromString(deployment->url()), mainActor);
    testing::Inbox<std::string> events;
    open([&] {
        return client.observeMacReleasePolicy([&](MacReleasePolicyResult result) {
            if (!result) return events.put("failure");
            events.put(*result ? (*result)->latestBuild : "none");
        });
    });
    const auto queryId = nextAddedQuery("downloads.js:getMacReleasePolicy");
    deployment->push_transition({FakeDeployment::query_updated(
        queryId,
        MacReleasePolicy{
            .latestVersion = "2.1", .latestBuild = "120", .minimumSupportedBuild = "90", .updateMessage = "Update"}
            .toJson())});
    EXPECT_EQ(events.take(), "120");
    deployment->push_transition({FakeDeployment::query_updated(queryId, nullptr)});
    EXPECT_EQ(events.take(), "none");
}

}  // namespace
}  // namespace tidewell
