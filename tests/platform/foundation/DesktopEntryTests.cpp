/*
 * Tests DesktopEntry parsing of the "[Desktop Entry]" group: trimming around '=', localized keys
 * stored under their bracketed names, and escape sequences. parse and read give nothing when the
 * group is missing, a stray line is present, or the path is not a readable file.
 * desktopEntryExecArgument must quote a path so desktopEntryExecArguments splits it back to that
 * one argument, and splitting must drop field codes.
 */
#include "platform/foundation/DesktopEntry.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace tidewell::platform {
namespace {

TEST(DesktopEntry, ReadsTheMainGroupWithLocalizedKeysAndEscapes) {
    // The comment line and the action group's keys must not show through value(); only main-group
    // keys answer.
    const auto entry = DesktopEntry::parse(
        "# written by hand\n"
        "[Desktop Entry]\n"
        "Type = Application\n"
        "Name=Firefox Web Browser\n"
        "Name[de]=Firefox-Webbrowser\n"
        "Comment=Line\\none\\sand\\ttab\\\\ \\q\r\n"
        "Exec=firefox %u\n"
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
    // One line that is neither key, group header nor comment fails the whole parse.
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nName=App\nnot a key\n"));
    // A main group with no keys is still an entry.
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\n"));

    testing::TemporaryFolder temporary;
    EXPECT_FALSE(DesktopEntry::read(temporary / "missing.desktop"));
    std::filesystem::create_directory(temporary / "folder.desktop");
    // A folder under a .desktop name is not readable as an entry.
    EXPECT_FALSE(DesktopEntry::read(temporary / "folder.desktop"));
    std::ofstream(temporary / "app.desktop") << "[Desktop Entry]\nName=App\n";
    EXPECT_EQ(DesktopEntry::read(temporary / "app.desktop")->value("Name"), "App");
}

TEST(DesktopEntry, ExecArgumentsReachTheLauncherExactlyAsTheyStand) {
    EXPECT_EQ(desktopEntryExecArgument("/usr/bin/tidewell"), "\"/usr/bin/tidewell\"");
    // '%' is doubled so the launcher will not take it as a field code.
    EXPECT_EQ(desktopEntryExecArgument("/a b/100%"), "\"/a b/100%%\"");
    for (const std::string& path :
         std::vector<std::string>{"/opt/Tide well/tidewell", "/x/$(id)/`id`/\"q\"/back\\slash/%u/100%",
                                  std::string("/line\nbreak"), "/ü/日本"}) {
        // The round trip goes through both the key-file escapes and the Exec quoting, for
        // newlines, backslashes, quotes, '$', '`' and non-ASCII.
        const auto entry = DesktopEntry::parse("[Desktop Entry]\nExec=" + desktopEntryExecArgument(path) + "\n");
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(desktopEntryExecArguments(entry->value("Exec").value()), std::vector<std::string>{path});
    }
}

TEST(DesktopEntry, ExecCommandsSplitIntoArgumentsWithoutFieldCodes) {
    // Only '%' codes are removed: "%u" vanishes, "--file=%f" keeps "--file=", "%%" becomes "%",
    // and "@@u" and "@@" stay as words.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"/usr/bin/chromium %U", {"/usr/bin/chromium"}},
        {"  python3   /usr/share/notes/notes.py  ", {"python3", "/usr/share/notes/notes.py"}},
        {"/usr/bin/flatpak run --branch=stable --command=paint com.example.Paint @@u %u @@",
         {"/usr/bin/flatpak", "run", "--branch=stable", "--command=paint", "com.example.Paint", "@@u", "@@"}},
        {"env GAME_MODE=1 \"/opt/My Game/game\" --file=%f 100%%",
         {"env", "GAME_MODE=1", "/opt/My Game/game", "--file=", "100%"}},
        {"sh -c \"echo \\\"hi\\\" \\$HOME\"", {"sh", "-c", "echo \"hi\" $HOME"}},
        {"", {}},
    };
    for (const auto& [command, arguments] : cases) EXPECT_EQ(desktopEntryExecArguments(command), arguments) << command;
}

}  // namespace
}  // namespace tidewell::platform
