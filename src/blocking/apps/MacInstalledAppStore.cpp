/*
 * Finds the installed applications by reading the desktop entries of the application folders, and
 * keeps the last finished list for the picker. `reload` stops the running scan, empties the list
 * and spawns `scanAndPublish` on the main actor. That coroutine runs `discoverApps` on the shared
 * executor and, back on the main actor, publishes the result unless its stop token was triggered
 * or the store is gone. `discoverEntries` walks the folders in `searchRoots` order into a map
 * keyed by identifier, so a later folder's entry replaces an earlier one, or deletes it when
 * hidden. `addCandidate` decides each file.
 */
#include "blocking/apps/MacInstalledAppStore.h"

#include "blocking/apps/AppEnforcementNote.h"

#include "blocking/apps/MacBlockedApp.h"
#include "platform/async/RunElsewhere.h"
#include "platform/async/SharedExecutor.h"
#include "platform/foundation/DesktopEntry.h"
#include "platform/foundation/LocalizedCollation.h"
#include "platform/foundation/StandardDirectories.h"
#include "platform/foundation/UnicodeText.h"

#include <algorithm>
#include <ranges>

namespace tidewell {
namespace {

// Used when XDG_DATA_DIRS is unset or empty; listed most important first, as the variable is.
constexpr std::string_view defaultDataDirectories = "/usr/local/share/:/usr/share/";

// Only spaces are removed, so " launcher helper" becomes "launcherhelper" for matching
// identifiers, which hold no blanks.
std::string withoutBlanks(std::string_view term) {
    std::string text{term};
    std::erase(text, ' ');
    return text;
}

// Both sides are lowercased, so case is ignored. A name is tested against the term as written,
// leading blank included: "App error" matches " error" but a name of just "Error" does not. The
// identifier is tested against "error", so "org.x.errorview" is left out.
bool isAuxiliary(std::string_view displayName, std::string_view bundleIdentifier) {
    const auto name = platform::lowercased(displayName);
    const auto identifier = platform::lowercased(bundleIdentifier);
    return std::ranges::any_of(installedAppExcludedTerms, [&](std::string_view term) {
        return name.find(term) != std::string::npos || identifier.find(withoutBlanks(term)) != std::string::npos;
    });
}

// The extension is compared lowercased, so "Foo.DESKTOP" counts too.
bool isDesktopEntryFile(const std::filesystem::path& path) {
    return platform::lowercased(path.extension().string()) == ".desktop";
}

// Runs synchronously on whichever executor awaits it; the lambda borrows `stop`, which lives in
// this frame for the whole call.
boost::asio::awaitable<std::vector<MacInstalledApp>> scanFolders(std::vector<std::filesystem::path> roots,
                                                                 std::optional<std::string> ownBundleIdentifier,
                                                                 std::stop_token stop) {
    co_return MacInstalledAppStore::discoverApps(roots, ownBundleIdentifier, [&stop] { return stop.stop_requested(); });
}

}  // namespace

// The constructor is private so every store is owned by a shared_ptr, which `reload` needs for
// `weak_from_this`.
std::shared_ptr<MacInstalledAppStore> MacInstalledAppStore::create(platform::MainActor& mainActor,
                                                                   const platform::ProcessEnvironment& environment,
                                                                   std::optional<std::string> ownBundleIdentifier) {
    return std::shared_ptr<MacInstalledAppStore>(
        new MacInstalledAppStore(mainActor, environment, std::move(ownBundleIdentifier)));
}

MacInstalledAppStore::MacInstalledAppStore(platform::MainActor& mainActor,
                                           const platform::ProcessEnvironment& environment,
                                           std::optional<std::string> ownBundleIdentifier)
    : mainActor_(mainActor),
      environment_(environment),
      ownBundleIdentifier_(std::move(ownBundleIdentifier)) {}

// Stops a scan in flight; before the first `reload` the source has no stop state and this does
// nothing.
MacInstalledAppStore::~MacInstalledAppStore() {
    scanStop_.request_stop();
}

// The old source is stopped before it is replaced, so the superseded scan, holding the old token,
// sees the stop when it returns and publishes nothing; the new scan gets a fresh token.
void MacInstalledAppStore::reload() {
    scanStop_.request_stop();
    apps_ = std::vector<MacInstalledApp>{};
    isLoading_ = true;
    scanStop_ = std::stop_source{};
    mainActor_.spawn(
        scanAndPublish(weak_from_this(), searchRoots(environment_), ownBundleIdentifier_, scanStop_.get_token()));
}

// The source is kept stopped, so the scan cannot publish; `apps_` keeps what it held, which after
// `reload` is the empty list.
void MacInstalledAppStore::cancel() {
    scanStop_.request_stop();
    isLoading_ = false;
}

boost::asio::awaitable<void> MacInstalledAppStore::scanAndPublish(std::weak_ptr<MacInstalledAppStore> weakStore,
                                                                  std::vector<std::filesystem::path> roots,
                                                                  std::optional<std::string> ownBundleIdentifier,
                                                                  std::stop_token stop) {
    auto apps = co_await platform::runElsewhere(platform::sharedExecutor(),
                                                scanFolders(std::move(roots), std::move(ownBundleIdentifier), stop));
    // Checked on the main actor, after any cancel that came first.
    if (stop.stop_requested()) co_return;
    // Only a weak pointer is held, so a pending scan does not keep the store alive; a store
    // already destroyed is skipped.
    const auto store = weakStore.lock();
    if (!store) co_return;
    store->apps_ = std::move(apps);
    store->isLoading_ = false;
}

// Example: XDG_DATA_DIRS "/usr/share/:opt:/usr/local/share:/usr/share" gives
// /usr/share/applications, skips the relative "opt", adds /usr/local/share/applications and drops
// the repeat; reversal yields [/usr/local/share/applications, /usr/share/applications], and the
// data home's folder then goes last. Empty entries between two colons are relative and skipped
// too.
std::vector<std::filesystem::path> MacInstalledAppStore::searchRoots(const platform::ProcessEnvironment& environment) {
    auto dataDirectories = environment.value("XDG_DATA_DIRS").value_or("");
    if (dataDirectories.empty()) dataDirectories = defaultDataDirectories;

    std::vector<std::filesystem::path> roots;
    for (const auto directory : std::views::split(dataDirectories, ':')) {
        const std::filesystem::path path{std::string_view{directory.begin(), directory.end()}};
        // Relative entries are invalid; a repeated folder counts where it first appears.
        if (!path.is_absolute()) continue;
        const auto root = (path / "applications").lexically_normal();
        if (std::ranges::find(roots, root) == roots.end()) roots.push_back(root);
    }
    // Reversed so that roots scanned later, which are more important, override earlier ones in
    // `discoverEntries`.
    std::ranges::reverse(roots);
    if (const auto dataHome = platform::StandardDirectories(environment).applicationSupport()) {
        const auto root = (*dataHome / "applications").lexically_normal();
        // Removed first so the data home appears once and always last, even when XDG_DATA_DIRS
        // also lists it.
        std::erase(roots, root);
        roots.push_back(root);
    }
    return roots;
}

std::vector<MacInstalledApp> MacInstalledAppStore::discoverApps(const std::vector<std::filesystem::path>& roots,
                                                                const std::optional<std::string>& ownBundleIdentifier,
                                                                const std::function<bool()>& isCancelled) {
    std::vector<MacInstalledApp> apps;
    // Entries kept out of menus are dropped here; the enforcement note is derived only when the
    // entry has a launch.
    for (auto& [app, listedInMenus] : discoverEntries(roots, ownBundleIdentifier, isCancelled))
        if (listedInMenus)
            apps.push_back({std::move(app.bundleIdentifier), std::move(app.displayName), *app.appPath,
                            app.launch.and_then(appEnforcementNote)});
    return apps;
}

std::vector<InstalledAppEntry> MacInstalledAppStore::discoverEntries(
    const std::vector<std::filesystem::path>& roots, const std::optional<std::string>& ownBundleIdentifier,
    const std::function<bool()>& isCancelled) {
    // Keyed by identifier, so an entry in a later root replaces one of the same id found earlier.
    std::map<std::string, InstalledAppEntry> apps;
    for (const auto& root : roots) {
        if (isCancelled()) break;
        std::error_code error;
        // A missing or unreadable folder sets `error`, the loop reads nothing and the next root is
        // tried; an error while advancing ends only this folder.
        auto entries = std::filesystem::directory_iterator(root, error);
        bool cancelled = false;
        for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
            const auto& path = entries->path();
            // Dot files are skipped before the cancel check, so only candidate entries ask
            // `isCancelled`.
            if (path.filename().string().starts_with('.')) continue;
            if ((cancelled = isCancelled())) break;
            if (isDesktopEntryFile(path)) addCandidate(path, apps, ownBundleIdentifier);
        }
        // A cancel inside a folder also ends the outer loop, returning what was collected so far.
        if (cancelled) break;
    }
    std::vector<InstalledAppEntry> sorted;
    sorted.reserve(apps.size());
    for (auto& [identifier, app] : apps) sorted.push_back(std::move(app));
    // The map yields identifier order and the sort is stable, so equal display names stay ordered
    // by identifier.
    platform::LocalizedCollation::current().stableSort(
        sorted, [](const InstalledAppEntry& entry) -> const std::string& { return entry.app.displayName; });
    return sorted;
}

void MacInstalledAppStore::addCandidate(const std::filesystem::path& entry,
                                        std::map<std::string, InstalledAppEntry>& apps,
                                        const std::optional<std::string>& ownBundleIdentifier) {
    // Reads and judges the entry exactly as choosing it would.
    auto app = MacBlockedApp::fromAppBundle(entry, platform::Instant{}, ownBundleIdentifier);
    // An entry `fromAppBundle` rejects is skipped and leaves any earlier entry of its id in place.
    if (!app) return;
    const auto desktopEntry = platform::DesktopEntry::read(entry);
    if (!desktopEntry) return;
    // Hidden marks an entry as deleted, and so hides one of the same id in a folder before it.
    if (desktopEntry->value("Hidden") == "true") {
        apps.erase(app->bundleIdentifier);
        return;
    }
    // Tested after Hidden, so an auxiliary entry marked hidden still deletes its id; one not
    // hidden leaves an earlier entry of its id untouched.
    if (isAuxiliary(app->displayName, app->bundleIdentifier)) return;
    // Copied out first: argument evaluation order is unspecified, so taking the key from `*app`
    // while also moving it could read an emptied string. Entries with NoDisplay=true are kept,
    // with `listedInMenus` false.
    auto identifier = app->bundleIdentifier;
    apps.insert_or_assign(std::move(identifier),
                          InstalledAppEntry{std::move(*app), desktopEntry->value("NoDisplay") != "true"});
}

}  // namespace tidewell
