/*
 * Installs the URL scheme handler entry into a temporary applications folder for a program whose
 * path holds a space, a percent sign and double quotes. It then reads the entry back and checks
 * its MIME type, hidden flag, file name and how Exec quotes that path.
 */
#include "app/shell/URLSchemeHandlerEntry.h"

#include "platform/foundation/DesktopEntry.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace tidewell::app {
namespace {

TEST(URLSchemeHandlerEntryTest, HandsTidewellURLsToTheProgramWhateverItsPath) {
    testing::TemporaryFolder folder;
    const auto program = folder / "build dir" / "100% \"tidewell\"";
    // Returns the written entry's path, or an error whose description is printed on failure.
    const auto installed = URLSchemeHandlerEntry::install(folder / "applications", program);
    ASSERT_TRUE(installed) << installed.error().description;

    const auto entry = platform::DesktopEntry::read(*installed);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("MimeType"), "x-scheme-handler/tidewell;");
    // The program quoted whole, its "%" doubled so a launcher reads no field code there, then the URL.
    const std::string exec = entry->value("Exec").value_or("");
    EXPECT_TRUE(exec.starts_with("\"" + (folder / "build dir").string() + "/100%% ")) << exec;
    EXPECT_TRUE(exec.ends_with("\" %u")) << exec;
    EXPECT_EQ(entry->value("NoDisplay"), "true");
    EXPECT_EQ(installed->filename(), "tidewell.desktop");
}

}  // namespace
}  // namespace tidewell::app
