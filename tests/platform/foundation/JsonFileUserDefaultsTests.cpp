/*
 * Exercises JsonFileUserDefaults on a file in a temporary folder, with a fixed instant and a
 * memory log sink. It checks where the file lives by default and that every value type survives
 * reopening in sorted, indented, owner-only JSON. Unknown members must survive rewrites, and a
 * file that is not a JSON object is set aside with one log entry each. Failed writes must return
 * false and leave in-memory values unchanged.
 */
#include "platform/foundation/JsonFileUserDefaults.h"

#include "platform/foundation/OwnedFile.h"
#include "support/TemporaryFolder.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

class JsonFileUserDefaultsTest : public ::testing::Test {
protected:
    // Each call builds a fresh instance that reads the file anew, as a restart would.
    JsonFileUserDefaults open() { return JsonFileUserDefaults(path, now, logger); }
    // An absent file gives the text "<missing>", which differs from an empty file's text.
    std::string fileText() const { return OwnedFile(path).read().value().value_or("<missing>"); }

    testing::TemporaryFolder temporary;
    // The test never makes config/Tidewell, so the first successful write has to.
    std::filesystem::path path = temporary / "config/Tidewell/UserDefaults.json";
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    Logger logger{std::string(tidewellLogSubsystem), "Tests", log};
    std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::March / 1 / 2025};
};

TEST_F(JsonFileUserDefaultsTest, LivesInTheTidewellFolderOfThePreferencesFolder) {
    const InMemoryProcessEnvironment environment({{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/home/ada/conf"}});
    // The folder comes from XDG_CONFIG_HOME, not from a folder under HOME.
    EXPECT_EQ(JsonFileUserDefaults::defaultFileURL(StandardDirectories(environment)),
              "/home/ada/conf/Tidewell/UserDefaults.json");
}

TEST_F(JsonFileUserDefaultsTest, KeepsEveryValueTypeAcrossARestartInAReadableOwnerOnlyFile) {
    {
        auto defaults = open();
        EXPECT_EQ(defaults.value("flag"), std::nullopt);
        ASSERT_TRUE(defaults.apply({{"flag", true},
                                    {"count", std::int64_t{3}},
                                    {"epochMs", 1740821400000.5},
                                    {"whole", 2.0},
                                    {"name", std::string("Tidewell")},
                                    {"data", Data{'{', '}', 0xFF}}}));
        // Removal after apply must drop "count" from the written file too.
        ASSERT_TRUE(defaults.remove("count"));
    }
    // Members are sorted by key with two-space indents. Data is written as an object under "$data"
    // in Base64, and the whole double 2.0 keeps its ".0" so it reads back as a number.
    EXPECT_EQ(fileText(),
              "{\n"
              "  \"data\": {\n"
              "    \"$data\": \"e33/\"\n"
              "  },\n"
              "  \"epochMs\": 1740821400000.5,\n"
              "  \"flag\": true,\n"
              "  \"name\": \"Tidewell\",\n"
              "  \"whole\": 2.0\n"
              "}\n");
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const auto reopened = open();
    EXPECT_EQ(reopened.boolean("flag"), true);
    EXPECT_EQ(reopened.value("count"), std::nullopt);
    EXPECT_EQ(reopened.value("epochMs"), UserDefaultsValue(1740821400000.5));
    EXPECT_EQ(reopened.value("whole"), UserDefaultsValue(2.0));
    EXPECT_EQ(reopened.value("name"), UserDefaultsValue(std::string("Tidewell")));
    EXPECT_EQ(reopened.data("data"), (Data{'{', '}', 0xFF}));
    // A clean round trip logs nothing.
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(JsonFileUserDefaultsTest, KeepsMembersItDoesNotUnderstandWhenRewriting) {
    // A list is no supported value and "*" is not valid Base64, so neither can be read as a value.
    ASSERT_TRUE(OwnedFile(path).write(R"({"list": [1, 2], "bad data": {"$data": "*"}})"));
    auto defaults = open();
    EXPECT_EQ(defaults.value("list"), std::nullopt);
    EXPECT_EQ(defaults.data("bad data"), std::nullopt);
    ASSERT_TRUE(defaults.set("flag", false));
    // The rewrite for "flag" keeps both members, only re-indented.
    EXPECT_NE(fileText().find("\"list\": [\n    1,\n    2\n  ]"), std::string::npos) << fileText();
    EXPECT_NE(fileText().find("\"$data\": \"*\""), std::string::npos) << fileText();
}

TEST_F(JsonFileUserDefaultsTest, SetsAsideAFileThatIsNotAJsonObjectAndStartsEmpty) {
    // Invalid JSON, an array and an empty file each start empty and are replaced.
    for (const char* contents : {"{not json", "[1, 2]", ""}) {
        ASSERT_TRUE(OwnedFile(path).write(contents));
        auto defaults = open();
        EXPECT_EQ(defaults.value("anything"), std::nullopt);
        ASSERT_TRUE(defaults.set("flag", true)) << contents;
        EXPECT_EQ(open().boolean("flag"), true);
    }
    std::vector<std::string> keptAside;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        // Every other entry in the folder is a set-aside copy holding the original text.
        if (entry.path() != path) keptAside.push_back(OwnedFile(entry.path()).read().value().value());
    }
    std::ranges::sort(keptAside);
    EXPECT_EQ(keptAside, (std::vector<std::string>{"", "[1, 2]", "{not json"}));
    // One log entry per file set aside, three in all.
    EXPECT_EQ(log->entries().size(), 3u);
}

TEST_F(JsonFileUserDefaultsTest, AChangeThatCannotBeWrittenIsReportedAndLeavesEveryValueAsItWas) {
    auto defaults = open();
    ASSERT_TRUE(defaults.set("kept", 1.0));
    std::filesystem::remove(path);
    // A non-empty folder now stands at the file's path, so no write there can succeed.
    std::filesystem::create_directories(path / "occupied");

    EXPECT_FALSE(defaults.set("kept", 2.0));
    EXPECT_FALSE(defaults.remove("kept"));
    // std::nullopt in apply means remove; the whole batch fails together.
    EXPECT_FALSE(defaults.apply({{"kept", std::nullopt}, {"added", 2.0}}));
    // Not one of the failed changes reached memory, including the half of the batch that only
    // added.
    EXPECT_EQ(defaults.number("kept"), 1.0);
    EXPECT_EQ(defaults.value("added"), std::nullopt);

    // Once the file can be written again, so can the changes.
    std::filesystem::remove_all(path);
    ASSERT_TRUE(defaults.apply({{"kept", std::nullopt}, {"added", 3.0}}));
    const auto reopened = open();
    EXPECT_EQ(reopened.value("kept"), std::nullopt);
    EXPECT_EQ(reopened.number("added"), 3.0);
}

TEST_F(JsonFileUserDefaultsTest, RefusesToWriteOverAnUnreadableFileItCouldNotSetAside) {
    // A 235-character name is near the common 255-byte limit on a file name, leaving no room for a
    // longer set-aside name.
    path = temporary / (std::string(230, 'd') + ".json");
    ASSERT_TRUE(OwnedFile(path).write("{not json"));
    auto defaults = open();
    EXPECT_FALSE(defaults.set("flag", true));
    // With no copy made, the unreadable file is left as it was.
    EXPECT_EQ(fileText(), "{not json");
}

}  // namespace
}  // namespace tidewell::platform
