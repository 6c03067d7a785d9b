#include "platform/foundation/OwnedFile.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;

std::filesystem::perms permissionsOf(const std::filesystem::path& path) {
    return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
}

TEST(OwnedFile, AMissingFileReadsAsNoValueAndCreatesNothing) {
    testing::TemporaryFolder temporary;
    const OwnedFile file(temporary / "Tidewell/Selections.json");
    const auto contents = file.read();
    ASSERT_TRUE(contents);
    EXPECT_FALSE(contents->has_value());
    EXPECT_FALSE(std::filesystem::exists(temporary / "Tidewell"));
}

TEST(OwnedFile, WritesWholeFilesForTheOwnerOnlyAndLeavesNoTemporaryFileBehind) {
    testing::TemporaryFolder temporary;
    const OwnedFile file(temporary / "deeper/Tidewell/Selections.json");
    ASSERT_TRUE(file.write("first, longer contents"));
    ASSERT_TRUE(file.write("second"));

    EXPECT_EQ(file.read().value(), "second");
    EXPECT_EQ(permissionsOf(file.path()), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(permissionsOf(temporary / "deeper"), std::filesystem::perms::owner_all);
    EXPECT_EQ(permissionsOf(temporary / "deeper/Tidewell"), std::filesystem::perms::owner_all);
    EXPECT_EQ(namesIn(temporary / "deeper/Tidewell"), (std::vector<std::string>{"Selections.json"}));
}

TEST(OwnedFile, ReplacesAFileThatOthersCouldReadWithAnOwnerOnlyOne) {
    testing::TemporaryFolder temporary;
    const OwnedFile file(temporary / "Selections.json");
    std::ofstream(file.path()) << "old";
    std::filesystem::permissions(file.path(), std::filesystem::perms::all);
    ASSERT_TRUE(file.write("new"));
    EXPECT_EQ(permissionsOf(file.path()), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(OwnedFile, ReportsFailuresAndKeepsTheOldContents) {
    testing::TemporaryFolder temporary;
    std::ofstream(temporary / "blocker") << "a file where a folder should be";
    const auto underFile = OwnedFile(temporary / "blocker/Selections.json").write("x");
    ASSERT_FALSE(underFile);
    EXPECT_NE(underFile.error().description.find("blocker"), std::string::npos) << underFile.error().description;

    std::filesystem::create_directories(temporary / "Selections.json/occupied");
    const OwnedFile overFolder(temporary / "Selections.json");
    EXPECT_FALSE(overFolder.write("x"));
    EXPECT_FALSE(overFolder.read());
    EXPECT_EQ(namesIn(temporary.path()), (std::vector<std::string>{"Selections.json", "blocker"}));
}

TEST(OwnedFile, SetsAnUnreadableFileAsideUnderATimeStampWithoutReplacingAnEarlierCopy) {
    testing::TemporaryFolder temporary;
    const OwnedFile file(temporary / "Selections.json");
    const std::chrono::sys_seconds moment{std::chrono::sys_days{std::chrono::March / 1 / 2025} + 9h + 30min};

    std::ofstream(file.path()) << "first";
    const auto first = file.setAside(moment);
    std::ofstream(file.path()) << "second";
    const auto second = file.setAside(moment);

    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->filename(), "Selections.unreadable-20250301T093000Z.json");
    EXPECT_EQ(second->filename(), "Selections.unreadable-20250301T093000Z-2.json");
    EXPECT_EQ(OwnedFile(*first).read().value(), "first");
    EXPECT_EQ(OwnedFile(*second).read().value(), "second");
    EXPECT_FALSE(std::filesystem::exists(file.path()));
}

}  // namespace
}  // namespace tidewell::platform
