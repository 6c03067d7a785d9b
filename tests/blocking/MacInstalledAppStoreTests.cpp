/*
 * Tests how installed applications are found and offered for blocking. Search folders are derived
 * from the process environment, and a scan of those folders reads desktop entries. A later
 * folder's copy of an entry overrides an earlier one, and many kinds of entry are left out. The
 * results can be filtered by text and given a picker state. MacInstalledAppStore runs the scan off
 * the main actor and publishes each list through appsPublisher. The store tests drive the main
 * actor until all work has ended and record every published list. A final test checks
 * address-space use to catch scan threads that are never given back.
 */
#include "blocking/apps/MacInstalledAppStore.h"
#include "support/AsyncTesting.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <fstream>

namespace tidewell {
namespace {

namespace fs = std::filesystem;

// Creating the parent folders first lets fixtures write into subfolders that do not exist yet.
void writeFile(const fs::path& path, std::string_view contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << contents;
}

// The address space the process has reserved, from the kernel's own account.
std::size_t reservedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The value is given in kB. substr(7) skips "VmSize:", and stoull skips the leading spaces
        // and stops at " kB". If the line is missing, the result is 0.
        if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// Returns the stack size a new thread gets by default, which sets the leak bound in
// FinishedScansGiveBackTheirThreads.
std::size_t defaultThreadStackBytes() {
    pthread_attr_t attributes;
    pthread_getattr_default_np(&attributes);
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

// Builds the smallest entry the scan accepts. Any extra lines are appended after Exec=.
std::string application(std::string_view name, std::string_view extraLines = "") {
    return "[Desktop Entry]\nType=Application\nName=" + std::string{name} + "\nExec=run\n" + std::string{extraLines};
}

TEST(MacInstalledAppSearchRootsTest, SystemFoldersComeFirstLeastImportantFirstThenTheUsersFolder) {
    const platform::InMemoryProcessEnvironment configured{{
        {"HOME", "/home/ada"},
        {"XDG_DATA_HOME", "/home/ada/data"},
        {"XDG_DATA_DIRS", "/opt/apps:/usr/share/:relative/share::/opt/apps/"},
    }};
    // XDG_DATA_DIRS lists the most important folder first, so the result is reversed. The relative
    // and empty items are dropped, and "/opt/apps/" counts as the same folder as "/opt/apps".
    // XDG_DATA_HOME always comes last, so it wins.
    EXPECT_EQ(MacInstalledAppStore::searchRoots(configured), (std::vector<fs::path>{
                                                                 "/usr/share/applications",
                                                                 "/opt/apps/applications",
                                                                 "/home/ada/data/applications",
                                                             }));

    const platform::InMemoryProcessEnvironment defaults{{{"HOME", "/home/ada"}}};
    // Without XDG variables, the system folders are /usr/local/share and /usr/share, and the user
    // folder is ~/.local/share, taken from HOME.
    EXPECT_EQ(MacInstalledAppStore::searchRoots(defaults), (std::vector<fs::path>{
                                                               "/usr/share/applications",
                                                               "/usr/local/share/applications",
                                                               "/home/ada/.local/share/applications",
                                                           }));
}

// One system folder and one user folder hold entries that each test a single rule. Only Editor,
// Error Log, NoName and viewer are expected back.
class MacInstalledAppDiscoveryTest : public ::testing::Test {
protected:
    MacInstalledAppDiscoveryTest() {
        writeFile(system / "org.example.Editor.desktop", application("Editor"));
        writeFile(user / "org.example.Editor.desktop", application("Editor"));
        writeFile(system / "org.example.Viewer.DESKTOP", application("viewer"));
        writeFile(system / "org.example.Logbook.desktop", application("Error Log"));
        writeFile(system / "NoName.desktop", "[Desktop Entry]\nType=Application\nExec=run\n");

        // The entries from here on are all left out of the scan result. They are an entry in a
        // subfolder, a dot-named file, a .txt file and a Link entry. They also include an entry
        // hidden by the user's Hidden=true copy, a NoDisplay entry, helper, crash, error and
        // installer entries, the vendor identifier, the own identifier "tidewell" and a protected
        // component.
        writeFile(system / "Utilities" / "org.example.Nested.desktop", application("Nested"));
        writeFile(system / ".org.example.Dotted.desktop", application("Dotted"));
        writeFile(system / "org.example.Notes.txt", application("Notes"));
        writeFile(system / "org.example.Website.desktop", "[Desktop Entry]\nType=Link\nName=Website\nURL=x\n");
        writeFile(system / "org.example.Removed.desktop", application("Removed"));
        writeFile(user / "org.example.Removed.desktop", application("Removed", "Hidden=true\n"));
        writeFile(system / "org.example.Handler.desktop", application("Handler", "NoDisplay=true\n"));
        writeFile(system / "org.example.Assistant.desktop", application("Editor HeLPer"));
        writeFile(system / "com.example.Crashes.desktop", application("Example Crash Reporter"));
        writeFile(system / "org.example.CrashReporter.desktop", application("Crash Tool"));
        writeFile(system / "org.example.SyncError.desktop", application("Sync"));
        writeFile(system / "org.example.Setup.desktop", application("Setup Installer"));
        writeFile(system / "com.tidewellworks.macos.desktop", application("Tidewell"));
        writeFile(system / "tidewell.desktop", application("Tidewell (this copy)"));
        writeFile(system / "org.gnome.Nautilus.desktop", application("Files"));
    }

    std::vector<MacInstalledApp> discover(const std::function<bool()>& isCancelled = [] { return false; }) {
        // The missing root comes first to show that a folder that does not exist is skipped rather
        // than failing the scan.
        return MacInstalledAppStore::discoverApps({folder / "missing", system, user}, "tidewell", isCancelled);
    }

    testing::TemporaryFolder folder;
    fs::path system = folder / "share" / "applications";
    fs::path user = folder / "home" / "applications";
};

TEST_F(MacInstalledAppDiscoveryTest, ListsDirectApplicationEntriesWithTheUsersCopyWinning) {
    // The order is by display name ignoring case: "Editor", "Error Log", "NoName", then "viewer".
    // Editor's path is the user copy because the user folder is the later root.
    EXPECT_EQ(discover(), (std::vector<MacInstalledApp>{
                              {"org.example.Editor", "Editor", user / "org.example.Editor.desktop"},
                              {"org.example.Logbook", "Error Log", system / "org.example.Logbook.desktop"},
                              {"NoName", "NoName", system / "NoName.desktop"},
                              {"org.example.Viewer", "viewer", system / "org.example.Viewer.DESKTOP"},
                          }));
}

TEST_F(MacInstalledAppDiscoveryTest, CancellationStopsBeforeTheNextFolderOrEntry) {
    testing::TemporaryFolder small;
    writeFile(small / "first" / "org.example.First.desktop", application("First"));
    writeFile(small / "second" / "org.example.Second.desktop", application("Second"));
    const std::vector<fs::path> roots{small / "first", small / "second"};

    // The checks come before the first folder, its entry, the second folder and its entry.
    struct Case {
        int cancelledAtCheck;
        std::vector<std::string> names;
    };
    for (const auto& [cancelledAtCheck, names] : std::initializer_list<Case>{
             {1, {}},
             {2, {}},
             {3, {"First"}},
             {4, {"First"}},
             {5, {"First", "Second"}},
         }) {
        int checks = 0;
        // The callback reports cancelled from check number cancelledAtCheck onward. At 3, checks 1
        // and 2 pass the first folder and its entry, so "First" is kept, and check 3 stops the
        // scan before the second folder.
        const auto apps =
            MacInstalledAppStore::discoverApps(roots, std::nullopt, [&] { return ++checks >= cancelledAtCheck; });
        std::vector<std::string> found;
        for (const auto& app : apps) found.push_back(app.displayName);
        EXPECT_EQ(found, names) << "cancelled at check " << cancelledAtCheck;
    }
}

TEST(MacInstalledAppTest, SearchMatchesNameOrIdentifierRegardlessOfCase) {
    const std::vector<MacInstalledApp> apps{
        {"org.mozilla.firefox", "Firefox", "/usr/share/applications/org.mozilla.firefox.desktop"},
        {"org.gnome.TextEditor", "Text Editor", "/usr/share/applications/org.gnome.TextEditor.desktop"},
    };
    // An empty query returns every app. "mozilla.f" matches only through the identifier, and
    // "EDIT" matches "Text Editor" ignoring case.
    EXPECT_EQ(filterInstalledApps(apps, ""), apps);
    EXPECT_EQ(filterInstalledApps(apps, "EDIT"), std::vector{apps[1]});
    EXPECT_EQ(filterInstalledApps(apps, "mozilla.f"), std::vector{apps[0]});
    EXPECT_EQ(filterInstalledApps(apps, "chrome"), std::vector<MacInstalledApp>{});
}

TEST(MacInstalledAppTest, PickerStateShowsChosenBlockableAndRefusedApplications) {
    // Nautilus is in the chosen set, so it shows as selected even though it could not be chosen
    // now. Being already chosen decides before any refusal.
    const std::set<std::string, std::less<>> chosen{"org.gnome.Nautilus", "org.example.Chosen"};
    struct Case {
        MacInstalledApp app;
        MacAppBlockingPickerState state;
    };
    for (const auto& [app, state] : std::initializer_list<Case>{
             {{"org.example.Chosen", "Chosen", "/usr/share/applications/org.example.Chosen.desktop"},
              MacAppBlockingPickerState::selected()},
             {{"org.gnome.Nautilus", "Files", "/usr/share/applications/org.gnome.Nautilus.desktop"},
              MacAppBlockingPickerState::selected()},
             {{"org.example.Game", "Game", "/usr/share/applications/org.example.Game.desktop"},
              MacAppBlockingPickerState::available()},
             {{"org.example.Session", "Session", "/etc/xdg/autostart/org.example.Session.desktop"},
              MacAppBlockingPickerState::unavailable("Session cannot be blocked.")},
             {{"tidewell", "Tidewell", "/usr/share/applications/tidewell.desktop"},
              MacAppBlockingPickerState::unavailable("Tidewell cannot block itself.")},
         })
        EXPECT_EQ(app.pickerState(chosen, "tidewell"), state) << app.bundleIdentifier;
}

class MacInstalledAppStoreTest : public MacInstalledAppDiscoveryTest {
protected:
    MacInstalledAppStoreTest() {
        // These variables point the store's search at the same system and user folders the fixture
        // fills, so its result can be compared with discover().
        environment.set("XDG_DATA_HOME", (folder / "home").string());
        environment.set("XDG_DATA_DIRS", (folder / "share").string());
        // The subscription is kept in a member so it stays alive for the whole test. Every list
        // the store publishes is recorded in order.
        appsSubscription = store->appsPublisher().sink([this](const auto& apps) { publishedApps.push_back(apps); });
    }

    // Runs the main actor until every scan started has ended.
    void runScans() { ASSERT_TRUE(testing::runUntilOutOfWork(mainActor.context())); }

    platform::MainActor mainActor;
    platform::InMemoryProcessEnvironment environment;
    // Declared after mainActor and environment, so both exist by the time create() receives them.
    std::shared_ptr<MacInstalledAppStore> store = MacInstalledAppStore::create(mainActor, environment, "tidewell");
    std::vector<std::vector<MacInstalledApp>> publishedApps;
    platform::Cancellable appsSubscription;
};

TEST_F(MacInstalledAppStoreTest, ReloadEmptiesTheListThenPublishesTheScanOnTheMainActor) {
    store->reload();
    EXPECT_TRUE(store->isLoading());
    EXPECT_TRUE(store->apps().empty());

    runScans();

    EXPECT_FALSE(store->isLoading());
    EXPECT_EQ(store->apps(), discover());
    // The count of three is the two empty lists seen in the cancelled case plus the scan's result.
    EXPECT_EQ(publishedApps.size(), 3u);
}

TEST_F(MacInstalledAppStoreTest, CancelledScanNeverPublishes) {
    store->reload();
    // cancel() clears the loading flag at once, without waiting for the scan thread.
    store->cancel();
    EXPECT_FALSE(store->isLoading());

    runScans();

    EXPECT_FALSE(store->isLoading());
    EXPECT_EQ(publishedApps, (std::vector<std::vector<MacInstalledApp>>{{}, {}}));
}

TEST_F(MacInstalledAppStoreTest, SecondReloadSupersedesTheFirst) {
    store->reload();
    // The entry is written between the two reloads. The final list contains it exactly once, and
    // four lists are published because the second reload adds one more empty list.
    writeFile(user / "org.example.Late.desktop", application("Late"));
    store->reload();

    runScans();

    EXPECT_FALSE(store->isLoading());
    ASSERT_EQ(publishedApps.size(), 4u);
    EXPECT_EQ(publishedApps.back(), discover());
    EXPECT_EQ(std::ranges::count(publishedApps.back(), "Late", &MacInstalledApp::displayName), 1);
}

TEST_F(MacInstalledAppStoreTest, FinishedScansGiveBackTheirThreads) {
    // A thread that has finished but was never joined keeps its whole stack
    // reserved, so scans kept until the store goes show up as address space.
    constexpr int reloads = 64;
    const std::size_t before = reservedBytes();
    for (int reload = 0; reload < reloads; ++reload) {
        store->reload();
        runScans();
        ASSERT_EQ(store->apps(), discover());
    }
    // Unjoined threads would add at least reloads times the stack size. Allowing a quarter of that
    // leaves room for other growth. With an 8 MiB default stack, the bound is 128 MiB above the
    // starting size.
    EXPECT_LT(reservedBytes(), before + reloads * defaultThreadStackBytes() / 4);
}

TEST_F(MacInstalledAppStoreTest, ReleasedStoreStopsItsScanAndPublishesNothing) {
    store->reload();
    // The fixture holds the store's shared_ptr. After reset(), running the main actor delivers
    // nothing beyond the two empty lists.
    store.reset();
    runScans();

    EXPECT_EQ(publishedApps, (std::vector<std::vector<MacInstalledApp>>{{}, {}}));
}

}  // namespace
}  // namespace tidewell
