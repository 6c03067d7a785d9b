/*
 * Checks how a deployment URL becomes the sync WebSocket URL, and that the client builder rejects
 * a bad URL before it starts anything. The table covers each accepted scheme (http and ws map to
 * ws, https and wss map to wss, matched without regard to case) and checks that the path becomes
 * /api/sync while user info, port, query and fragment are kept. It also covers unknown schemes and
 * hosts holding encoded control characters. The builder test runs `build()` to completion on a
 * runtime and expects an error, not a client.
 */
#include "sync/client/client/convex_client_builder.h"

#include "platform/async/Runtime.h"
#include "support/deployment/RunOnRuntime.h"

#include <gtest/gtest.h>
#include <boost/url/parse.hpp>

namespace tidewell::sync {
namespace {

// Folds both outcomes into one string ("error: " plus the message on failure) so one table
// compares successes and failures alike; `parse_uri(...).value()` throws on text that is not a
// URI, so every case here must parse.
std::string ws_url_of(const std::string& deployment_url) {
    auto converted = deployment_to_ws_url(boost::urls::url(boost::urls::parse_uri(deployment_url).value()));
    if (!converted) return "error: " + converted.error().message();
    return std::string(converted->buffer());
}

TEST(DeploymentToWsUrl, MapsTheSchemeAndReplacesThePathKeepingTheRest) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://happy-otter-123.convex.cloud", "wss://happy-otter-123.convex.cloud/api/sync"},
        {"http://127.0.0.1:3210", "ws://127.0.0.1:3210/api/sync"},
        {"ws://example.com/", "ws://example.com/api/sync"},
        {"wss://example.com", "wss://example.com/api/sync"},
        {"HTTPS://Example.com", "wss://Example.com/api/sync"},
        {"https://user:pw@example.com:8443/some/path?region=eu#top",
         "wss://user:pw@example.com:8443/api/sync?region=eu#top"},
        {"ftp://example.com", "error: Unknown scheme ftp. Expected http or https."},
        {"httpx://example.com", "error: Unknown scheme httpx. Expected http or https."},
        // Resolvers and certificate checks would stop at the NUL and see
        // "localhost", while the Host header carried the whole name.
        {"https://localhost%00.evil.test", "error: The deployment URL's host holds a control character"},
        {"https://api%0D%0AX-Injected:1.example.com", "error: The deployment URL's host holds a control character"},
        {"https://caf%C3%A9.example.com", "wss://caf%C3%A9.example.com/api/sync"},
    };
    for (const auto& [deployment_url, expected] : cases) {
        // Streams the input so a failing row names its own case.
        EXPECT_EQ(ws_url_of(deployment_url), expected) << deployment_url;
    }
}

TEST(ConvexClientBuilder, BadDeploymentUrlsEndTheBuildBeforeAnythingStarts) {
    platform::Runtime runtime;
    const std::pair<std::string, std::string> cases[] = {
        {"ftp://example.com", "Unknown scheme ftp. Expected http or https."},
        {"not a url", ""},
    };
    // An empty message means only the failure itself is checked, since "not a url" fails before
    // any scheme check and its text is not pinned.
    for (const auto& [deployment_url, message] : cases) {
        auto built = test::run_on(runtime.executor(), ConvexClientBuilder(deployment_url).build());
        ASSERT_FALSE(built) << deployment_url;
        if (!message.empty()) {
            EXPECT_EQ(built.error().message(), message);
        }
    }
}

}  // namespace
}  // namespace tidewell::sync
