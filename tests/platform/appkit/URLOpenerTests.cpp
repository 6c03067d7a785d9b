#include "platform/appkit/URLOpener.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

class RecordingLauncher final : public ProcessLauncher {
public:
    std::expected<void, std::error_code> launch(const std::vector<std::string>& arguments) override {
        launches.push_back(arguments);
        if (failure) return std::unexpected(*failure);
        return {};
    }

    std::vector<std::vector<std::string>> launches;
    std::optional<std::error_code> failure;
};

class URLOpenerTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    URLOpener opener{launcher, Logger{"com.tidewellworks.macos", "Workspace", log}};
};

TEST_F(URLOpenerTest, HandsTheURLToXdgOpenAsOneArgument) {
    for (const auto* text : {"https://tidewell.example/desktop-auth?next=/a b",
                             "https://x.example/$(touch /tmp/owned);`id`|&'\"", "mailto:help@tidewell.example"}) {
        const auto url = URL::fromString(text);
        if (!url) continue;
        launcher->launches.clear();
        EXPECT_TRUE(opener.open(*url));
        EXPECT_EQ(launcher->launches, (std::vector<std::vector<std::string>>{{"xdg-open", url->absoluteString()}}));
    }
    EXPECT_TRUE(log->messages().empty());
}

TEST_F(URLOpenerTest, RefusesAndLogsURLsThatNameNoHandlerOrReadAsAnOption) {
    for (const auto* text : {"-blocked-page", "--help", "tidewell.example/desktop-auth", "/tmp/page.html", ""}) {
        EXPECT_FALSE(opener.open(URL::fromString(text).value()));
    }

    EXPECT_TRUE(launcher->launches.empty());
    EXPECT_EQ(log->messages(), (std::vector<std::string>{
                                   "Refused to open a URL that begins with \"-\": <private>",
                                   "Refused to open a URL that begins with \"-\": <private>",
                                   "Refused to open a URL without a scheme: <private>",
                                   "Refused to open a URL without a scheme: <private>",
                                   "Refused to open a URL without a scheme: <private>",
                               }));
}

TEST_F(URLOpenerTest, AFailureToStartIsLoggedWithoutTheURL) {
    launcher->failure = std::make_error_code(std::errc::no_such_file_or_directory);

    EXPECT_FALSE(opener.open(URL::fromString("https://tidewell.example/report-issue?title=secret").value()));

    ASSERT_EQ(log->messages().size(), 1u);
    EXPECT_EQ(log->messages().front(), "Could not start xdg-open to open a URL: " +
                                           std::make_error_code(std::errc::no_such_file_or_directory).message());
}

}  // namespace
}  // namespace tidewell::platform
