/*
 * Checks that PagePasteboard gives setString's text to its copyToActingPage hook, keeps the text
 * for string() whether or not the hook took it, writes one log line only when it did not, keeps
 * the text itself out of the log, and empties on clearContents.
 */
#include "platform/appkit/PagePasteboard.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

TEST(PagePasteboard, HandsACopyToThePressingPageAndKeepsItWhetherOrNotAPageTookIt) {
    const struct {
        const char* name;
        bool pageTakesIt;
        std::size_t logLines;
    } cases[] = {
        {"a page's press copied", true, 0},
        {"no page pressed", false, 1},
    };
    for (const auto& [name, pageTakesIt, logLines] : cases) {
        auto sink = std::make_shared<MemoryLogSink>();
        PagePasteboard pasteboard(Logger("test", "test", sink));
        std::vector<std::string> handed;
        // The hook's return says whether a page took the copy; each case fixes that answer, and
        // the expected log count follows from it.
        pasteboard.copyToActingPage = [&](std::string_view text) {
            handed.emplace_back(text);
            return pageTakesIt;
        };
        pasteboard.setString("Bearer [redacted]");
        EXPECT_EQ(handed, std::vector<std::string>{"Bearer [redacted]"}) << name;
        EXPECT_EQ(pasteboard.string(), "Bearer [redacted]") << name;
        // The copied text itself never reaches the log.
        EXPECT_EQ(sink->messages().size(), logLines) << name;
        for (const auto& line : sink->messages()) EXPECT_EQ(line.find("Bearer"), std::string::npos) << name;
        pasteboard.clearContents();
        EXPECT_EQ(pasteboard.string(), std::nullopt) << name;
    }
}

}  // namespace
}  // namespace tidewell::platform
