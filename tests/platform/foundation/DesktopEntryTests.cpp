#include "platform/foundation/DesktopEntry.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tidewell::platform {
namespace {

TEST(DesktopEntry, ReadsTheMainGroupWithLocalizedKeysAndEscapes) {
    const auto entry = DesktopEntry::parse(
        "# written by hand\n"
        "[Desktop Entry]\n"
        "Type = Application\n"
        "Name=Firefox Web Browser\n"
        "Name[de]=Firefox-Webbrowser\n"
        "Comment=Line\\none\\sand\\ttab\\\\ \\q\r\n"
        "Exec=firefox %u\n"
        "Name=Second name is ignored\n"
        "\n"
        "[Desktop Action new-window]\n"
        "Name=Open a New Window\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Type"), "Application");
    EXPECT_EQ(entry->value("Name"), "Firefox Web Browser");
    EXPECT_EQ(entry->value("Name[de]"), "Firefox-Webbrowser");
    EXPECT_EQ(entry->value("Comment"), "Line\none and\ttab\\ \\q");
    EXPECT_EQ(entry->value("Icon"), std::nullopt);
}

TEST(DesktopEntry, IsNoEntryWithoutTheMainGroupOrWhenTheFileCannotBeRead) {
    EXPECT_FALSE(DesktopEntry::parse("Name=Loose key\n[Desktop Action x]\nName=Action\n"));
    EXPECT_FALSE(DesktopEntry::parse(""));

    testing::TemporaryFolder temporary;
    EXPECT_FALSE(DesktopEntry::read(temporary / "missing.desktop"));
    std::filesystem::create_directory(temporary / "folder.desktop");
    EXPECT_FALSE(DesktopEntry::read(temporary / "folder.desktop"));
    std::ofstream(temporary / "app.desktop") << "[Desktop Entry]\nName=App\n";
    EXPECT_EQ(DesktopEntry::read(temporary / "app.desktop")->value("Name"), "App");
}

}  // namespace
}  // namespace tidewell::platform
