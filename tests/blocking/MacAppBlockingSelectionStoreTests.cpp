/*
 * Tests a store that keeps chosen apps per blocklist id in a JSON file, reads that file when
 * constructed and saves it after each change. The fixture opens stores on a file in a temporary
 * folder, with a fixed clock moment and a log sink held in memory, and counts how often the
 * selections map is published. The tests cover the written format and file permissions, lenient
 * and strict reading, and setting aside a file that cannot be decoded. They also cover name order
 * within a list, copying, clearing and remembering launches. Finally, a failed save is checked to
 * be reported, logged and rolled back, except for remembered launches, which stay known in memory.
 */
#include "blocking/apps/MacAppBlockingSelectionStore.h"

#include "platform/foundation/OwnedFile.h"
#include "support/TemporaryFolder.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using namespace std::chrono;

// Adds a fractional offset in seconds. For example, at(nineThirty, 0.75) lies three quarters of a
// second later, which shows that written dates lose their fractions.
platform::Instant at(sys_seconds moment, double extraSeconds = 0) {
    return platform::Instant(moment) + duration<double>(extraSeconds);
}

// Used both as the store's clock, which names set-aside files, and as the default addedAt of test
// records.
const sys_seconds nineThirty = sys_days{March / 1 / 2025} + 9h + 30min;

// Builds a record with an optional path and no bookmark or launch, so tests set only the fields
// they check.
MacBlockedApp selectedApp(std::string bundleIdentifier, std::string displayName,
                          std::optional<std::string> appPath = {}, platform::Instant addedAt = at(nineThirty)) {
    return {std::move(bundleIdentifier), std::move(displayName), std::move(appPath), std::nullopt, addedAt};
}

// Lets tests compare list order by display names alone.
std::vector<std::string> namesOf(const std::vector<MacBlockedApp>& apps) {
    std::vector<std::string> names;
    for (const auto& each : apps) names.push_back(each.displayName);
    return names;
}

class SelectionStoreTest : public ::testing::Test {
protected:
    // Each call builds a new store that reads the file again, which is how the tests simulate a
    // restart. The subscription to the previous store is replaced, and counting starts from zero.
    std::unique_ptr<MacAppBlockingSelectionStore> open() {
        auto store =
            std::make_unique<MacAppBlockingSelectionStore>(fileURL, system_clock::time_point(nineThirty), logger);
        publications = 0;
        subscription = store->selectionsByBlocklistIdPublisher().sink([this](const auto&) { ++publications; });
        publications = 0;  // the current value delivered on subscribing
        return store;
    }
    // A file that does not exist reads as "<missing>". A failed read throws through value().
    std::string fileText() const { return platform::OwnedFile(fileURL).read().value().value_or("<missing>"); }
    void writeFile(std::string_view text) const { ASSERT_TRUE(platform::OwnedFile(fileURL).write(text)); }
    // Lists every other entry in the file's folder, which means the files the store set aside.
    std::vector<std::filesystem::path> keptAside() const {
        std::vector<std::filesystem::path> paths;
        for (const auto& entry : std::filesystem::directory_iterator(fileURL.parent_path())) {
            if (entry.path() != fileURL) paths.push_back(entry.path());
        }
        return paths;
    }
    // Makes every later save fail: a folder takes the file's place.
    void breakTheFile() const {
        std::filesystem::remove(fileURL);
        // A folder at the file's path makes each later write to that path fail.
        std::filesystem::create_directories(fileURL / "occupied");
    }

    testing::TemporaryFolder temporary;
    // The folders above the file do not exist yet, so the first save has to create them.
    std::filesystem::path fileURL = temporary / "share/Tidewell/MacAppBlockingSelections.json";
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    platform::Logger logger{std::string(platform::tidewellLogSubsystem), "MacAppBlocking", log};
    int publications = 0;
    platform::Cancellable subscription;
};

TEST_F(SelectionStoreTest, LivesInTheTidewellFolderOfApplicationSupport) {
    // Only HOME decides the location: the file goes in Tidewell under HOME's .local/share folder.
    const platform::InMemoryProcessEnvironment environment({{"HOME", "/home/ada"}, {"LANG", "C"}});
    EXPECT_EQ(MacAppBlockingSelectionStore::defaultFileURL(platform::StandardDirectories(environment)),
              "/home/ada/.local/share/Tidewell/MacAppBlockingSelections.json");
}

TEST_F(SelectionStoreTest, WritesTheFileWithSortedKeysWholeSecondUtcDatesAndBase64Bookmarks) {
    auto store = open();
    auto withBookmark = selectedApp("org.mozilla.firefox", "Firefox",
                                    "/usr/share/applications/org.mozilla.firefox.desktop", at(nineThirty, 0.75));
    withBookmark.bookmarkData = platform::Data{'b', 'o', 'o', 'k'};
    // list-b is added before list-a, yet list-a is written first, because keys are written in
    // sorted order.
    ASSERT_TRUE(store->add(withBookmark, "list-b"));
    ASSERT_TRUE(store->add(selectedApp("com.slack.Slack", "Slack"), "list-a"));

    // Members are written sorted by name and optionals without a value are left out. addedAt drops
    // the 0.75 fraction, and the bookmark bytes are written as base64.
    EXPECT_EQ(fileText(),
              "{\n"
              "  \"blocklists\": {\n"
              "    \"list-a\": [\n"
              "      {\n"
              "        \"addedAt\": \"2025-03-01T09:30:00Z\",\n"
              "        \"bundleIdentifier\": \"com.slack.Slack\",\n"
              "        \"displayName\": \"Slack\"\n"
              "      }\n"
              "    ],\n"
              "    \"list-b\": [\n"
              "      {\n"
              "        \"addedAt\": \"2025-03-01T09:30:00Z\",\n"
              "        \"appPath\": \"/usr/share/applications/org.mozilla.firefox.desktop\",\n"
              "        \"bookmarkData\": \"Ym9vaw==\",\n"
              "        \"bundleIdentifier\": \"org.mozilla.firefox\",\n"
              "        \"displayName\": \"Firefox\"\n"
              "      }\n"
              "    ]\n"
              "  }\n"
              "}\n");
    // Only the owner can read or write the file. Group and other permission bits are all cleared.
    EXPECT_EQ(std::filesystem::status(fileURL).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A restart reads back what was written, the bookmark included; dates keep whole seconds.
    const auto reopened = open();
    auto expected = withBookmark;
    // Reading back gives the time cut to whole seconds, not the in-memory time with its fraction.
    expected.addedAt = at(nineThirty);
    EXPECT_EQ(reopened->apps("list-b"), std::vector{expected});
    EXPECT_EQ(reopened->apps("list-a"), std::vector{selectedApp("com.slack.Slack", "Slack")});
}

TEST_F(SelectionStoreTest, ReadsTheFileAsItIsAndTreatsNullAndMissingMembersAsNone) {
    // Records keep their file order, without sorting or merging of repeated identifiers. Unknown
    // members such as extra and version are ignored, and null counts as absent. The +01:00 time
    // names the same instant as the Z times.
    writeFile(R"({"blocklists": {"L": [
        {"bundleIdentifier": "z", "displayName": "Zed", "appPath": null, "addedAt": "2025-03-01T10:30:00+01:00", "extra": 1},
        {"bundleIdentifier": "z", "displayName": "Zed again", "addedAt": "2025-03-01T09:30:00Z"},
        {"bundleIdentifier": "a", "displayName": "Alpha", "bookmarkData": null, "addedAt": "2025-03-01T09:30:00Z"}
    ], "empty": []}, "version": 2})");
    const auto store = open();
    EXPECT_EQ(namesOf(store->apps("L")), (std::vector<std::string>{"Zed", "Zed again", "Alpha"}));
    // The offset date equals nineThirty, and its null appPath reads as none, so the record matches
    // the default.
    EXPECT_EQ(store->apps("L")[0], selectedApp("z", "Zed"));
    // An empty list in the file is kept on reading, whereas removing a list's last app drops the
    // list.
    EXPECT_TRUE(store->selectionsByBlocklistId().contains("empty"));
    // A file read this way is not treated as a problem, so nothing is logged.
    EXPECT_TRUE(log->entries().empty());
}

// What a chosen app's entry named to start it is kept beside its record, in a
// member that older readers skip; one that cannot be read is only forgotten.
TEST_F(SelectionStoreTest, KeepsWhatAChosenAppsEntryNamedInAMemberOlderReadersSkip) {
    auto store = open();
    auto chosen = selectedApp("org.example.Viewer", "Viewer");
    // The launch is written as a nested desktopEntryLaunch object, with its members sorted like
    // the others.
    chosen.launch = DesktopEntryLaunch{.exec = "viewer --new-window %U", .workingFolder = "/opt/viewer"};
    ASSERT_TRUE(store->add(chosen, "L"));
    EXPECT_EQ(fileText(),
              "{\n"
              "  \"blocklists\": {\n"
              "    \"L\": [\n"
              "      {\n"
              "        \"addedAt\": \"2025-03-01T09:30:00Z\",\n"
              "        \"bundleIdentifier\": \"org.example.Viewer\",\n"
              "        \"desktopEntryLaunch\": {\n"
              "          \"exec\": \"viewer --new-window %U\",\n"
              "          \"workingFolder\": \"/opt/viewer\"\n"
              "        },\n"
              "        \"displayName\": \"Viewer\"\n"
              "      }\n"
              "    ]\n"
              "  }\n"
              "}\n");
    EXPECT_EQ(open()->apps("L"), std::vector{chosen});

    const std::string record = R"("bundleIdentifier": "a", "displayName": "A", "addedAt": "2025-03-01T09:30:00Z")";
    // A null, a value of the wrong type, a non-string exec and a null tryExec each lose only the
    // launch. The record still loads, nothing is set aside and nothing is logged.
    for (const auto* launch : {"null", "7", "[]", R"({"exec": 7})", R"({"exec": "a", "tryExec": null})"}) {
        SCOPED_TRACE(launch);
        writeFile(R"({"blocklists": {"L": [{)" + record + R"(, "desktopEntryLaunch": )" + launch + "}]}}");
        EXPECT_EQ(open()->apps("L"), std::vector{selectedApp("a", "A")});
    }
    EXPECT_TRUE(log->entries().empty());
}

// Chosen apps learn what their entries name now; the file is written, and
// observers told, only when that changed something.
TEST_F(SelectionStoreTest, ChosenAppsRememberWhatTheirEntriesNameNow) {
    auto store = open();
    auto viewer = selectedApp("org.example.Viewer", "Viewer");
    auto editor = selectedApp("org.example.Editor", "Editor");
    editor.launch = DesktopEntryLaunch{.exec = "editor"};
    ASSERT_TRUE(store->add(viewer, "L"));
    ASSERT_TRUE(store->add(editor, "L"));
    ASSERT_TRUE(store->add(viewer, "M"));
    publications = 0;

    auto seenViewer = selectedApp("org.example.Viewer", "Viewer (new name)");
    seenViewer.launch = DesktopEntryLaunch{.exec = "viewer %U"};
    auto other = selectedApp("org.example.Other", "Other");
    other.launch = DesktopEntryLaunch{.exec = "other"};
    // seenViewer is chosen and has a new launch and a new name. editor is chosen with the launch
    // it already has. other and Bare are not chosen in any list.
    const std::vector<MacBlockedApp> installed{seenViewer, editor, other, selectedApp("org.example.Bare", "Bare")};
    // Only the launch is taken over: viewer keeps the name Viewer in both L and M. The whole call
    // publishes once.
    ASSERT_TRUE(store->rememberLaunches(installed));

    viewer.launch = seenViewer.launch;
    EXPECT_EQ(publications, 1);
    // L stays in name order, so Editor comes before Viewer.
    EXPECT_EQ(store->apps("L"), (std::vector{editor, viewer}));
    EXPECT_EQ(store->apps("M"), std::vector{viewer});
    // A fresh store reading the file holds the same map, so the launches were saved.
    EXPECT_EQ(MacAppBlockingSelectionStore(fileURL, {}, logger).selectionsByBlocklistId(),
              store->selectionsByBlocklistId());

    // With the file gone, a call that changes nothing neither writes nor publishes, so the file
    // stays absent.
    std::filesystem::remove(fileURL);
    publications = 0;
    ASSERT_TRUE(store->rememberLaunches(installed));
    EXPECT_EQ(publications, 0);
    EXPECT_FALSE(std::filesystem::exists(fileURL));
}

TEST_F(SelectionStoreTest, WithoutAFileStartsEmptyAndCreatesNothingUntilTheFirstChange) {
    auto store = open();
    EXPECT_TRUE(store->selectionsByBlocklistId().empty());
    // Opening the store creates no folders at all.
    EXPECT_FALSE(std::filesystem::exists(temporary / "share"));
    // Removing from a list that does not exist still saves, which writes a file holding no
    // blocklists.
    ASSERT_TRUE(store->remove("anything", "absent"));
    EXPECT_EQ(fileText(), "{\n  \"blocklists\": {}\n}\n");
}

TEST_F(SelectionStoreTest, SetsAsideAFileThatCannotBeDecodedLogsItAndStartsEmpty) {
    const std::string record = R"("bundleIdentifier": "a", "displayName": "A", "addedAt": "2025-03-01T09:30:00Z")";
    // Each of these must be rejected. They include text that is not JSON, a missing blocklists
    // member, wrong types and a missing displayName. Others are a date with fractional seconds, a
    // date without an offset, invalid base64 and a path that is a number. The last shows that one
    // bad record spoils a file whose other list is fine.
    const std::string badFiles[] = {
        "not json",
        R"({"lists": {}})",
        R"({"blocklists": []})",
        R"({"blocklists": {"L": null}})",
        R"({"blocklists": {"L": [{"bundleIdentifier": "a", "addedAt": "2025-03-01T09:30:00Z"}]}})",
        R"({"blocklists": {"L": [{"bundleIdentifier": "a", "displayName": "A", "addedAt": "2025-03-01T09:30:00.5Z"}]}})",
        R"({"blocklists": {"L": [{"bundleIdentifier": "a", "displayName": "A", "addedAt": "2025-03-01T09:30:00"}]}})",
        R"({"blocklists": {"L": [{)" + record + R"(, "bookmarkData": "not base64!"}]}})",
        R"({"blocklists": {"L": [{)" + record + R"(, "appPath": 7}]}})",
        R"({"blocklists": {"ok": [{)" + record + R"(}], "L": [{)" + record + R"(}, {"displayName": "B"}]}})",
    };
    for (const auto& text : badFiles) {
        // A fresh folder and log for each case, so each case counts exactly one file set aside and
        // one log entry.
        std::filesystem::remove_all(temporary / "share");
        log = std::make_shared<platform::MemoryLogSink>();
        logger = platform::Logger(std::string(platform::tidewellLogSubsystem), "MacAppBlocking", log);
        writeFile(text);

        auto store = open();

        EXPECT_TRUE(store->selectionsByBlocklistId().empty()) << text;
        const auto aside = keptAside();
        ASSERT_EQ(aside.size(), 1u) << text;
        // The set-aside name keeps the file's stem and extension, with unreadable and the store's
        // clock moment in compact UTC form between them.
        EXPECT_EQ(aside[0].filename(), "MacAppBlockingSelections.unreadable-20250301T093000Z.json");
        // The set-aside file keeps the undecodable text unchanged.
        EXPECT_EQ(platform::OwnedFile(aside[0]).read().value(), text);
        ASSERT_EQ(log->entries().size(), 1u) << text;
        EXPECT_EQ(log->entries()[0].category, "MacAppBlocking");

        // The next change writes a new file beside the one kept aside.
        ASSERT_TRUE(store->add(selectedApp("b", "B"), "L"));
        // The new file holds only the new record, so nothing of the undecodable file is carried
        // over.
        EXPECT_EQ(open()->apps("L"), std::vector{selectedApp("b", "B")});
    }
}

TEST_F(SelectionStoreTest, AddingReplacesTheSameIdentifierAndKeepsTheListInNameOrder) {
    auto store = open();
    // Lists are sorted by display name without regard to letter case, so lower-case slack falls
    // between Arc and Zoom.
    ASSERT_TRUE(store->add(selectedApp("us.zoom.Zoom", "Zoom"), "L"));
    ASSERT_TRUE(store->add(selectedApp("com.slack.Slack", "slack"), "L"));
    ASSERT_TRUE(store->add(selectedApp("company.thebrowser.Arc", "Arc"), "L"));
    EXPECT_EQ(namesOf(store->apps("L")), (std::vector<std::string>{"Arc", "slack", "Zoom"}));

    const auto replacement = selectedApp("us.zoom.Zoom", "A Zoom", "/opt/zoom.desktop", at(nineThirty, 60));
    // The same identifier replaces the whole record, including name, path and date, and the list
    // is sorted again.
    ASSERT_TRUE(store->add(replacement, "L"));
    EXPECT_EQ(namesOf(store->apps("L")), (std::vector<std::string>{"A Zoom", "Arc", "slack"}));
    EXPECT_EQ(store->apps("L")[0], replacement);
    // One publication for each add, the replacement included.
    EXPECT_EQ(publications, 4);
    EXPECT_EQ(open()->apps("L"), store->apps("L"));
}

TEST_F(SelectionStoreTest, RemovingTheLastApplicationRemovesTheBlocklistFromMapAndFile) {
    auto store = open();
    ASSERT_TRUE(store->add(selectedApp("a", "A"), "L"));
    ASSERT_TRUE(store->add(selectedApp("b", "B"), "L"));
    ASSERT_TRUE(store->remove("a", "L"));
    EXPECT_EQ(namesOf(store->apps("L")), (std::vector<std::string>{"B"}));
    // Removing a list's last app drops the list from the map and from the file.
    ASSERT_TRUE(store->remove("b", "L"));
    EXPECT_FALSE(store->selectionsByBlocklistId().contains("L"));
    EXPECT_EQ(fileText(), "{\n  \"blocklists\": {}\n}\n");
    // Two adds and two removes publish four times.
    EXPECT_EQ(publications, 4);
}

TEST_F(SelectionStoreTest, CopyingReplacesEachTargetsApplicationsAndLeavesTheSource) {
    auto store = open();
    ASSERT_TRUE(store->add(selectedApp("a", "Alpha"), "__mac_onboarding__.user"));
    ASSERT_TRUE(store->add(selectedApp("b", "Beta"), "__mac_onboarding__.user"));
    ASSERT_TRUE(store->add(selectedApp("old", "Old"), "target-1"));
    publications = 0;

    // target-1 loses its old app and gets the source's apps. target-2 is created, and the source
    // keeps its apps. With two targets here the copy publishes twice.
    ASSERT_TRUE(store->copySelections("__mac_onboarding__.user",
                                      {WebsiteBlocklist{.id = "target-1"}, WebsiteBlocklist{.id = "target-2"}}));

    EXPECT_EQ(namesOf(store->apps("target-1")), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(store->apps("target-2"), store->apps("__mac_onboarding__.user"));
    EXPECT_EQ(namesOf(store->apps("__mac_onboarding__.user")), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(publications, 2);
    EXPECT_EQ(open()->selectionsByBlocklistId(), store->selectionsByBlocklistId());
}

TEST_F(SelectionStoreTest, CopyingFromNothingOrToNoTargetChangesAndWritesNothing) {
    auto store = open();
    // Copying from a list that does not exist creates no file.
    ASSERT_TRUE(store->copySelections("absent", {WebsiteBlocklist{.id = "target"}}));
    EXPECT_FALSE(std::filesystem::exists(fileURL));
    ASSERT_TRUE(store->add(selectedApp("a", "A"), "source"));
    const auto written = std::filesystem::last_write_time(fileURL);
    publications = 0;
    // With no targets nothing is published, and the file's modification time stays the same.
    ASSERT_TRUE(store->copySelections("source", {}));
    EXPECT_EQ(publications, 0);
    EXPECT_EQ(std::filesystem::last_write_time(fileURL), written);
}

TEST_F(SelectionStoreTest, ClearAllEmptiesMapAndFile) {
    auto store = open();
    ASSERT_TRUE(store->add(selectedApp("a", "A"), "L"));
    // Clearing saves a file that holds no blocklists.
    ASSERT_TRUE(store->clearAll());
    EXPECT_TRUE(store->selectionsByBlocklistId().empty());
    EXPECT_EQ(fileText(), "{\n  \"blocklists\": {}\n}\n");
}

// A save that fails is reported and logged, and the map stays what the file holds.
TEST_F(SelectionStoreTest, AChangeThatCannotBeSavedIsReportedLoggedAndNotKept) {
    auto store = open();
    ASSERT_TRUE(store->add(selectedApp("a", "A"), "L"));
    ASSERT_TRUE(store->add(selectedApp("s", "S"), "source"));
    const auto before = store->selectionsByBlocklistId();
    // From here on every save fails, because a folder stands at the file's path.
    breakTheFile();
    publications = 0;

    // Each operation would change the map, yet each save fails. The error names the file, the map
    // stays as it was, nothing is published and each failure logs one error.
    const std::pair<std::string, std::expected<void, platform::StorageError>> attempts[] = {
        {"add", store->add(selectedApp("b", "B"), "L")},
        {"remove", store->remove("a", "L")},
        {"copy", store->copySelections("source", {WebsiteBlocklist{.id = "L"}})},
        {"clear", store->clearAll()},
        {"save", store->save()},
    };
    for (const auto& [operation, result] : attempts) {
        ASSERT_FALSE(result) << operation;
        EXPECT_NE(result.error().description.find("MacAppBlockingSelections.json"), std::string::npos) << operation;
    }
    EXPECT_EQ(store->selectionsByBlocklistId(), before);
    EXPECT_EQ(publications, 0);
    EXPECT_EQ(log->entries().size(), 5u);
    for (const auto& entry : log->entries()) EXPECT_EQ(entry.level, platform::LogLevel::error);
}

// What an entry names is what blocking knows a chosen app by: learnt while
// the file cannot be written, it is reported and logged, yet known (and
// published) at once, and the next save that succeeds writes it.
TEST_F(SelectionStoreTest, ALaunchThatCannotBeSavedIsStillKnownAndSavedLater) {
    auto store = open();
    ASSERT_TRUE(store->add(selectedApp("org.example.Viewer", "Viewer"), "L"));
    breakTheFile();
    publications = 0;

    auto seen = selectedApp("org.example.Viewer", "Viewer");
    seen.launch = DesktopEntryLaunch{.exec = "viewer %U"};
    // The launch cannot be saved, so the call reports failure. Even so, the launch stays in memory
    // and is published.
    const auto remembered = store->rememberLaunches({seen});

    ASSERT_FALSE(remembered);
    EXPECT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(publications, 1);
    EXPECT_EQ(store->apps("L"), std::vector{seen});
    // Removing the folder lets the next save succeed. That save writes the launch remembered
    // earlier together with the new add.
    std::filesystem::remove_all(fileURL);
    ASSERT_TRUE(store->add(selectedApp("org.example.Other", "Other"), "M"));
    EXPECT_EQ(MacAppBlockingSelectionStore(fileURL, {}, logger).apps("L"), std::vector{seen});
}

TEST_F(SelectionStoreTest, RefusesToWriteOverAnUnreadableFileThatCouldNotBeSetAside) {
    // The name alone fits, but adding the set-aside suffix makes it too long, so setting the file
    // aside fails.
    fileURL = temporary / (std::string(240, 's') + ".json");
    writeFile("not json");
    auto store = open();
    // The store will not save over the undecodable file, so the add fails, the map stays empty and
    // the file keeps its text.
    EXPECT_FALSE(store->add(selectedApp("a", "A"), "L"));
    EXPECT_TRUE(store->selectionsByBlocklistId().empty());
    EXPECT_EQ(fileText(), "not json");
}

}  // namespace
}  // namespace tidewell
