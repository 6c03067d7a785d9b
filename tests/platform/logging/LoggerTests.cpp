/*
 * Tests Logger: arguments must be wrapped in Private or Public to compile, and Private ones are
 * written as "<private>". Each entry keeps its level, subsystem and category. The spdlog sink
 * writes one line per entry to standard error. The fixture logs into a MemoryLogSink it holds a
 * shared pointer to, so a test can read back what was written.
 */
#include "platform/logging/Logger.h"
#include "platform/logging/SpdlogLogSink.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewell::platform {
namespace {

// An unmarked argument must not compile: nothing reaches the log by accident.
template <typename Argument>
concept Loggable = requires(const Logger& logger, Argument argument) {
    logger.error("{}", argument);
};
// A raw string or int is rejected at compile time; the same types wrapped in Private or Public are
// accepted.
static_assert(!Loggable<std::string>);
static_assert(!Loggable<int>);
static_assert(Loggable<Private<std::string>>);
static_assert(Loggable<Public<int>>);

class LoggerTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryLogSink> sink = std::make_shared<MemoryLogSink>();
    // The logger holds the same sink the test reads, so each call appears at once in
    // sink->messages() and sink->entries().
    Logger logger{std::string{tidewellLogSubsystem}, "BrowserRedirectBlocking", sink};
};

TEST_F(LoggerTest, PrivateArgumentsAreRedactedAndPublicOnesShown) {
    const std::string url = "https://secret.example/path";
    logger.error("Browser redirect check failed: {}", Private{url});
    logger.error("Observation failed: {} after {} tries", Public{std::string{"offline"}}, Public{3});
    // The format spec applies to the wrapped value, so 0.5 becomes "0.50". Private redacts 42 even
    // though it is only an int.
    logger.notice("{:.2f} s, {}", Public{0.5}, Private{42});

    EXPECT_EQ(sink->messages(), (std::vector<std::string>{
                                    "Browser redirect check failed: <private>",
                                    "Observation failed: offline after 3 tries",
                                    "0.50 s, <private>",
                                }));
}

TEST_F(LoggerTest, EveryLevelCarriesSubsystemAndCategory) {
    logger.debug("d");
    logger.info("i");
    logger.notice("n");
    logger.error("e");
    logger.fault("f");

    const std::string subsystem{tidewellLogSubsystem};
    // Every expected entry differs only in its level and text; the subsystem and category are the
    // ones the fixture's logger was given.
    const auto entry = [&](LogLevel level, std::string message) {
        return LogEntry{level, subsystem, "BrowserRedirectBlocking", std::move(message)};
    };
    EXPECT_EQ(sink->entries(), (std::vector<LogEntry>{
                                   entry(LogLevel::debug, "d"),
                                   entry(LogLevel::info, "i"),
                                   entry(LogLevel::notice, "n"),
                                   entry(LogLevel::error, "e"),
                                   entry(LogLevel::fault, "f"),
                               }));
}

TEST(SpdlogLogSinkTest, WritesOneRedactedLinePerEntryToStandardError) {
    // The shared spdlog sink writes to standard error, so the test captures that stream around the
    // two calls.
    const Logger logger{"com.tidewellworks.macos", "MacAppBlocking", SpdlogLogSink::shared()};

    ::testing::internal::CaptureStderr();
    logger.notice("Hiding {} failed for {}", Public{std::string{"com.example.game"}}, Private{std::string{"alice"}});
    logger.debug("not shown by default");
    const std::string output = ::testing::internal::GetCapturedStderr();

    // Expected layout: the level, then "[subsystem:category]", then the message with its Private
    // argument redacted, ending in a newline.
    EXPECT_NE(output.find("notice [com.tidewellworks.macos:MacAppBlocking] Hiding com.example.game failed for "
                          "<private>\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("alice"), std::string::npos);
    // A debug entry is not printed at the sink's default level, and the private name never appears
    // in the output.
    EXPECT_EQ(output.find("not shown"), std::string::npos);
}

}  // namespace
}  // namespace tidewell::platform
