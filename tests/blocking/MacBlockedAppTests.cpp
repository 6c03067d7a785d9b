/*
 * Tests how apps are checked before they can be blocked, how a blocked-app record is built from a
 * desktop entry file, and how chosen apps are deduplicated and ordered. Each test calls one free
 * function or factory directly. The checks it exercises are validateAppForBlocking,
 * MacBlockedApp::fromAppBundle, uniqueBlockedApps and blockedAppsForBlocklistIds. Every record
 * shares one fixed choice time, so whole records can be compared with EXPECT_EQ. Failures come
 * back as MacAppBlockingSelectionError values inside an expected-like result, and the tests read
 * them through error().
 */
#include "blocking/apps/AppBlockingValidation.h"
#include "blocking/apps/BlockedApps.h"
#include "blocking/apps/MacBlockedApp.h"

#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tidewell {
namespace {

// Every record in this file is stamped with this single instant, so the choice time never makes
// two otherwise equal records differ.
const platform::Instant appsChosenAt = platform::instantFromEpochMilliseconds(1'740'821'400'250.0);

// An empty appPath becomes std::nullopt rather than an empty string, so callers can leave the path
// out. The fourth field is always left empty.
MacBlockedApp chosenApp(std::string bundleIdentifier, std::string displayName, std::string appPath = {}) {
    return {std::move(bundleIdentifier), std::move(displayName),
            appPath.empty() ? std::nullopt : std::optional(std::move(appPath)), std::nullopt, appsChosenAt};
}

// Appends the path after the name when one is present, so a test can tell which of two duplicate
// records survived. A Zoom record with path "first" becomes "Zoom first".
std::vector<std::string> namesAndPaths(const std::vector<MacBlockedApp>& apps) {
    std::vector<std::string> names;
    for (const auto& each : apps) names.push_back(each.displayName + (each.appPath ? " " + *each.appPath : ""));
    return names;
}

// The wording of each error is part of what the user sees. blockedSystemApp carries the display
// name it was given, so two such errors with different names compare unequal.
TEST(MacAppBlockingSelectionError, Descriptions) {
    EXPECT_EQ(MacAppBlockingSelectionError::blockedSystemApp("Files").errorDescription(), "Files cannot be blocked.");
    EXPECT_EQ(MacAppBlockingSelectionError::invalidAppBundle().errorDescription(),
              "Select a valid macOS application bundle.");
    EXPECT_EQ(MacAppBlockingSelectionError::missingBundleIdentifier().errorDescription(),
              "The selected app does not have a bundle identifier.");
    EXPECT_EQ(MacAppBlockingSelectionError::blockedTidewell().errorDescription(), "Tidewell cannot block itself.");
    EXPECT_NE(MacAppBlockingSelectionError::blockedSystemApp("Files"),
              MacAppBlockingSelectionError::blockedSystemApp("Settings"));
}

// Each row is an identifier, a path, the caller's own identifier and the expected refusal. A
// nullopt expectation means the app is accepted.
TEST(ValidateAppForBlocking, TheFirstMatchingRuleDecides) {
    using Error = MacAppBlockingSelectionError;
    struct Case {
        std::string identifier;
        std::string path;
        std::optional<std::string> own;
        std::optional<Error> expected;
    };
    // The Nautilus rows show that matching is case-sensitive: only "org.gnome.Nautilus" is
    // refused. The autostart rows show that the path is normalised before it is checked, so
    // "elsewhere/../autostart/." still counts. They also show that "autostart-not" is not taken as
    // the autostart folder.
    const Case cases[] = {
        {"org.mozilla.firefox", "/usr/share/applications/org.mozilla.firefox.desktop", std::nullopt, std::nullopt},
        {"dev.tidewell.Tidewell", "/opt/t.desktop", "dev.tidewell.Tidewell", Error::blockedTidewell()},
        {"com.tidewellworks.macos", "/opt/t.desktop", std::nullopt, Error::blockedTidewell()},
        // Being itself outranks being a protected component.
        {"org.gnome.Nautilus", "/usr/share/applications/org.gnome.Nautilus.desktop", "org.gnome.Nautilus",
         Error::blockedTidewell()},
        {"org.gnome.Nautilus", "/usr/share/applications/org.gnome.Nautilus.desktop", std::nullopt,
         Error::blockedSystemApp("Shown Name")},
        {"org.gnome.nautilus", "/usr/share/applications/org.gnome.nautilus.desktop", std::nullopt, std::nullopt},
        {"org.kde.plasmashell", "/usr/share/applications/x.desktop", std::nullopt,
         Error::blockedSystemApp("Shown Name")},
        {"tracker-miner", "/etc/xdg/autostart/tracker-miner.desktop", std::nullopt,
         Error::blockedSystemApp("Shown Name")},
        {"tracker-miner", "/etc/xdg/elsewhere/../autostart/./tracker-miner.desktop", std::nullopt,
         Error::blockedSystemApp("Shown Name")},
        {"tracker-miner", "/etc/xdg/autostart-not/tracker-miner.desktop", std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        // The display name is always "Shown Name", which is why every expected blockedSystemApp
        // error carries that name rather than the identifier.
        const auto result = validateAppForBlocking(testCase.identifier, "Shown Name", testCase.path, testCase.own);
        if (testCase.expected) {
            // ASSERT_FALSE stops this case before error() is read from a successful result.
            ASSERT_FALSE(result) << testCase.identifier << " " << testCase.path;
            EXPECT_EQ(result.error(), *testCase.expected) << testCase.identifier << " " << testCase.path;
        } else {
            EXPECT_TRUE(result) << testCase.identifier << " " << testCase.path;
        }
    }
}

class FromAppBundle : public ::testing::Test {
protected:
    std::filesystem::path entry(const std::string& fileName, const std::string& contents) {
        const auto path = folder / fileName;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any test reads it.
        std::ofstream(path) << contents;
        return path;
    }

    testing::TemporaryFolder folder;
};

// The identifier is the file name without its extension, and the display name comes from Name=.
// Exec and TryExec are copied into DesktopEntryLaunch, and the full path is kept as a string.
TEST_F(FromAppBundle, BuildsTheRecordFromADesktopEntry) {
    const auto path = entry("org.mozilla.firefox.desktop",
                            "[Desktop Entry]\nType=Application\nName=Firefox\nExec=firefox %u\nTryExec=firefox\n");
    const auto record = MacBlockedApp::fromAppBundle(path, appsChosenAt, std::nullopt);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, (MacBlockedApp{"org.mozilla.firefox", "Firefox", path.string(), std::nullopt, appsChosenAt,
                                      DesktopEntryLaunch{.exec = "firefox %u", .tryExec = "firefox"}}));
}

// "Slack.DESKTOP" still counts as an entry, giving the identifier "Slack". With no Name= line, the
// display name falls back to that same file stem.
TEST_F(FromAppBundle, AcceptsTheExtensionInCapitalsAndFallsBackToTheFileNameForTheName) {
    const auto path = entry("Slack.DESKTOP", "[Desktop Entry]\nType=Application\n");
    const auto record = MacBlockedApp::fromAppBundle(path, appsChosenAt, std::nullopt);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->bundleIdentifier, "Slack");
    EXPECT_EQ(record->displayName, "Slack");
}

TEST_F(FromAppBundle, RefusesWhatIsNotABlockableApplication) {
    using Error = MacAppBlockingSelectionError;
    // A directory with a .desktop name shows that the extension alone is not enough to be
    // accepted.
    std::filesystem::create_directory(folder / "folder.desktop");
    // The wrong extension, a directory, a missing file, a file with no [Desktop Entry] group and a
    // Link entry all give invalidAppBundle. A file named only ".desktop" has an empty stem, so it
    // gives missingBundleIdentifier. Settings is refused under its Name= value.
    const std::pair<std::filesystem::path, Error> cases[] = {
        {entry("notes.txt", "[Desktop Entry]\nType=Application\n"), Error::invalidAppBundle()},
        {folder / "folder.desktop", Error::invalidAppBundle()},
        {folder / "missing.desktop", Error::invalidAppBundle()},
        {entry("no-group.desktop", "Type=Application\n"), Error::invalidAppBundle()},
        {entry("link.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.com\n"), Error::invalidAppBundle()},
        {entry(".desktop", "[Desktop Entry]\nType=Application\nName=Nameless\n"), Error::missingBundleIdentifier()},
        {entry("com.tidewellworks.macos.desktop", "[Desktop Entry]\nType=Application\n"), Error::blockedTidewell()},
        {entry("org.gnome.Settings.desktop", "[Desktop Entry]\nType=Application\nName=Settings\n"),
         Error::blockedSystemApp("Settings")},
    };
    for (const auto& [path, expected] : cases) {
        const auto record = MacBlockedApp::fromAppBundle(path, appsChosenAt, std::nullopt);
        ASSERT_FALSE(record) << path;
        EXPECT_EQ(record.error(), expected) << path;
    }
    // Passing the caller's own identifier as the third argument makes its own entry refused, even
    // though nothing else marks this identifier.
    const auto own = entry("dev.tidewell.Tidewell.desktop", "[Desktop Entry]\nType=Application\n");
    EXPECT_EQ(MacBlockedApp::fromAppBundle(own, appsChosenAt, "dev.tidewell.Tidewell").error(),
              Error::blockedTidewell());
}

TEST(BlockedApps, UniqueKeepsTheFirstRecordPerIdentifierInDisplayNameOrder) {
    const std::vector<MacBlockedApp> apps{
        chosenApp("us.zoom.Zoom", "Zoom", "first"), chosenApp("com.slack.Slack", "slack"),
        chosenApp("us.zoom.Zoom", "Zoom", "second"), chosenApp("company.thebrowser.Arc", "Arc")};
    // The result is sorted by display name ignoring case. A case-sensitive order would put "Zoom"
    // before "slack". Of the two Zoom records, the earlier one ("first") is kept.
    EXPECT_EQ(namesAndPaths(uniqueBlockedApps(apps)), (std::vector<std::string>{"Arc", "slack", "Zoom first"}));
}

TEST(BlockedApps, NamesThatDifferOnlyInCaseKeepTheirOrder) {
    const std::vector<MacBlockedApp> apps{chosenApp("b", "SLACK"), chosenApp("a", "slack"), chosenApp("c", "Slack")};
    // Names equal apart from case keep their input order, so the sort is stable.
    EXPECT_EQ(namesAndPaths(uniqueBlockedApps(apps)), (std::vector<std::string>{"SLACK", "slack", "Slack"}));
}

TEST(BlockedApps, ForBlocklistIdsListsEachApplicationOnceAsTheFirstBlocklistRecordsIt) {
    const SelectionsByBlocklistId selections{
        {"A", {chosenApp("same", "Same", "from A"), chosenApp("only.a", "Beta")}},
        {"B", {chosenApp("same", "Same", "from B"), chosenApp("only.b", "Alpha")}},
        {"unused", {chosenApp("unused", "Unused")}},
    };
    // The unknown id "missing" and the repeated "A" add nothing, and blocklist "unused" is never
    // read. The shared "same" app comes from whichever listed blocklist appears first, which is A
    // here and B in the next call.
    EXPECT_EQ(namesAndPaths(blockedAppsForBlocklistIds({"A", "B", "missing", "A"}, selections)),
              (std::vector<std::string>{"Alpha", "Beta", "Same from A"}));
    EXPECT_EQ(namesAndPaths(blockedAppsForBlocklistIds({"B", "A"}, selections)),
              (std::vector<std::string>{"Alpha", "Beta", "Same from B"}));
    EXPECT_TRUE(blockedAppsForBlocklistIds({}, selections).empty());
}

}  // namespace
}  // namespace tidewell
