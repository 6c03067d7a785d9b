/*
 * Tests URLOpener, which hands URLs to xdg-open through a ProcessLauncher and logs without showing
 * the URL. RecordingLauncher stands in for the launcher: it records each argument list and keeps
 * the exit and output callbacks. Tests call those callbacks later as if the program had ended or
 * printed a line. The fixture's opener logs into an in-memory sink. The tests cover the argument
 * list, refusal of URLs with no scheme or a leading dash, a failed start, how exit statuses are
 * told, and logging of printed output.
 */
#include "platform/appkit/URLOpener.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <fmt/format.h>

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

class RecordingLauncher final : public ProcessLauncher {
public:
    using ProcessLauncher::launch;
    std::expected<void, std::error_code> launch(const std::vector<std::string>& arguments, Exited exited,
                                                Output output) override {
        launches.push_back(arguments);
        // A failed launch keeps no callbacks, so exits and outputs stay empty; tests that call
        // exits.back() leave failure unset.
        if (failure) return std::unexpected(*failure);
        exits.push_back(std::move(exited));
        outputs.push_back(std::move(output));
        return {};
    }

    std::vector<std::vector<std::string>> launches;
    // How each started program's end and output are told.
    std::vector<Exited> exits;
    std::vector<Output> outputs;
    // When set, every launch fails with this error.
    std::optional<std::error_code> failure;
};

class URLOpenerTest : public ::testing::Test {
protected:
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    URLOpener opener{launcher, Logger{"com.tidewellworks.macos", "Workspace", log}};
};

TEST_F(URLOpenerTest, HandsTheURLToXdgOpenAsOneArgument) {
    // A space, shell syntax and a mailto address must each reach xdg-open unchanged as a single
    // argument.
    for (const auto* text : {"https://tidewell.example/desktop-auth?next=/a b",
                             "https://x.example/$(touch /tmp/owned);`id`|&'\"", "mailto:help@tidewell.example"}) {
        const auto url = URL::fromString(text);
        // Texts that URL::fromString does not accept are skipped.
        if (!url) continue;
        launcher->launches.clear();
        EXPECT_TRUE(opener.open(*url));
        // Exactly two arguments: the program name and absoluteString of the URL, never split or
        // quoted.
        EXPECT_EQ(launcher->launches, (std::vector<std::vector<std::string>>{{"xdg-open", url->absoluteString()}}));
    }
    EXPECT_TRUE(log->messages().empty());
}

TEST_F(URLOpenerTest, RefusesAndLogsURLsThatNameNoHandlerOrReadAsAnOption) {
    // The first two would be read as options by xdg-open; the others have no scheme; value()
    // requires that fromString accepts all of them.
    for (const auto* text : {"-blocked-page", "--help", "tidewell.example/desktop-auth", "/tmp/page.html", ""}) {
        EXPECT_FALSE(opener.open(URL::fromString(text).value()));
    }

    EXPECT_TRUE(launcher->launches.empty());
    // The URL is always shown as <private>.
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
    // Only the error's message follows the prefix; the URL with its query is not logged.
    EXPECT_EQ(log->messages().front(), "Could not start xdg-open to open a URL: " +
                                           std::make_error_code(std::errc::no_such_file_or_directory).message());
}

TEST_F(URLOpenerTest, AnXdgOpenThatEndsInFailureIsLoggedWithoutTheURLAndTold) {
    // Keeps the fixture's sink, since log is replaced for each case below.
    const auto openerLog = log;
    const struct {
        const char* name;
        int status;
        bool told;
    } cases[] = {
        {"opened", 0, false},
        {"no browser", 3, true},
        {"ended by a signal", -1, true},
    };
    for (const auto& [name, status, told] : cases) {
        // A fresh sink and opener per case keep each case's log apart, while the shared launcher
        // keeps adding callbacks, so exits.back() is this case's.
        log = std::make_shared<MemoryLogSink>();
        const URLOpener logged{launcher, Logger{"com.tidewellworks.macos", "Workspace", log}};
        int failures = 0;
        EXPECT_TRUE(logged.open(URL::fromString("https://tidewell.example/desktop-auth?secret=1").value(), [&failures] {
            ++failures;
        })) << name;
        ASSERT_FALSE(launcher->exits.empty()) << name;
        // The failure callback must wait for the program to end, not fire at launch.
        EXPECT_EQ(failures, 0) << name << ": only once it has ended";

        // Plays the program's end; -1 is how the spawn launcher reports an end by a signal.
        launcher->exits.back()(status);

        EXPECT_EQ(failures, told ? 1 : 0) << name;
        // The one told says it clearly; the status is for the debug log.
        const LogEntry statusLine{LogLevel::debug, "com.tidewellworks.macos", "Workspace",
                                  fmt::format("xdg-open could not open a URL (exit status {})", status)};
        // Status 0 logs nothing; a failure that someone is told about logs only a debug line with
        // the status.
        EXPECT_EQ(log->entries(), told ? std::vector{statusLine} : std::vector<LogEntry>{}) << name;
    }
    // Without anyone to tell, the failure is logged as an error.
    EXPECT_TRUE(opener.open(URL::fromString("https://tidewell.example/").value()));
    launcher->exits.back()(4);
    ASSERT_FALSE(openerLog->entries().empty());
    EXPECT_EQ(openerLog->entries().back(), (LogEntry{LogLevel::error, "com.tidewellworks.macos", "Workspace",
                                                     "xdg-open could not open a URL (exit status 4)"}));
}

TEST_F(URLOpenerTest, WhatXdgOpenPrintsGoesToTheDebugLogWithoutTheURL) {
    const auto url = URL::fromString("https://tidewell.example/desktop-auth?token=secret").value();
    EXPECT_TRUE(opener.open(url));
    ASSERT_EQ(launcher->outputs.size(), 1u);
    ASSERT_TRUE(launcher->outputs.front());

    // A plain line, a line that contains the URL, and an empty line.
    for (const std::string& line :
         std::vector<std::string>{"/usr/bin/xdg-open: 882: www-browser: not found",
                                  "gio: " + url.absoluteString() + ": Operation not supported", ""}) {
        launcher->outputs.front()(line);
    }

    std::vector<std::pair<LogLevel, std::string>> logged;
    for (const auto& entry : log->entries()) logged.emplace_back(entry.level, entry.message);
    // Each line is prefixed "xdg-open: ", the URL is replaced by <URL>, and even an empty line is
    // logged.
    EXPECT_EQ(logged, (std::vector<std::pair<LogLevel, std::string>>{
                          {LogLevel::debug, "xdg-open: /usr/bin/xdg-open: 882: www-browser: not found"},
                          {LogLevel::debug, "xdg-open: gio: <URL>: Operation not supported"},
                          {LogLevel::debug, "xdg-open: "},
                      }));
}

}  // namespace
}  // namespace tidewell::platform
