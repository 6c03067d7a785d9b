/*
 * Derives the app selection list and carries out adds and removals over a set of blocklists and a
 * shared selection store. The listing merges chosen applications across the blocklists in order,
 * keeping each bundle identifier once. It then lists the matching installed applications and, once
 * scanning has ended, appends the chosen ones the scan missed. Adds pass through a desktop-entry
 * check and go to the first blocklist; removals walk every blocklist that holds the identifier.
 */
#include "onboarding/AppBlockingAppSelection.h"

#include "blocking/apps/AppEnforcementNote.h"
#include "blocking/routines/MacRoutineAppRowPresentation.h"
#include "platform/foundation/LocalizedCollation.h"
#include "platform/foundation/LocalizedSearch.h"
#include "platform/foundation/UnicodeText.h"

#include <algorithm>
#include <utility>

namespace tidewell {
namespace {

// Where the system-wide desktop entries of installed applications live.
constexpr std::string_view systemApplicationsFolder = "/usr/share/applications";

// An installed or a chosen application whose name or identifier holds the trimmed search text.
template <class App>
bool matches(const App& app, std::string_view query) {
    // An empty query matches everything; otherwise the query must be contained, ignoring case, in
    // the display name or the bundle identifier.
    return query.empty() || platform::localizedCaseInsensitiveContains(app.displayName, query) ||
           platform::localizedCaseInsensitiveContains(app.bundleIdentifier, query);
}

}  // namespace

AppBlockingAppSelection::AppBlockingAppSelection(std::vector<WebsiteBlocklist> blocklists,
                                                 std::shared_ptr<MacAppBlockingSelectionStore> selectionStore,
                                                 std::optional<std::string> ownBundleIdentifier)
    : blocklists_(std::move(blocklists)),
      selectionStore_(std::move(selectionStore)),
      ownBundleIdentifier_(std::move(ownBundleIdentifier)) {}

std::vector<MacBlockedApp> AppBlockingAppSelection::selectedApps() const {
    // Hands the store's current map to blockedAppsForBlocklists, which does the merging across
    // blocklists.
    return blockedAppsForBlocklists(blocklists_, selectionStore_->selectionsByBlocklistId());
}

std::set<std::string, std::less<>> AppBlockingAppSelection::selectedBundleIdentifiers() const {
    std::set<std::string, std::less<>> identifiers;
    // The set drops repeats, so an app chosen in two blocklists appears once.
    for (const auto& app : selectedApps()) identifiers.insert(app.bundleIdentifier);
    return identifiers;
}

std::vector<MacInstalledApp> AppBlockingAppSelection::filteredApps(const std::vector<MacInstalledApp>& installedApps,
                                                                   std::string_view searchText) {
    // The trimmed text is what filters, while matchingCountLabel decides on the raw text, so a
    // search of only spaces reads "Matching".
    return filterInstalledApps(installedApps, platform::trimmingWhitespaceAndNewlines(searchText));
}

std::string_view AppBlockingAppSelection::matchingCountLabel(std::string_view searchText) {
    return searchText.empty() ? "Available" : "Matching";
}

AppBlockingAppSelection::Listing AppBlockingAppSelection::listing(const std::vector<MacInstalledApp>& installedApps,
                                                                  std::string_view searchText, bool isScanning) const {
    // Each chosen application once, first record first; sorted only where rows show them, since this runs per
    // keystroke.
    const auto& selections = selectionStore_->selectionsByBlocklistId();
    // insert reports false for an identifier already taken, so a later blocklist's copy of an app
    // is skipped and the first record wins.
    std::set<std::string, std::less<>> selectedIdentifiers;
    // Pointers into the store's lists, used only within this call.
    std::vector<const MacBlockedApp*> selected;
    for (const auto& blocklist : blocklists_)
        if (const auto list = selections.find(blocklist.id); list != selections.end())
            for (const auto& app : list->second)
                if (selectedIdentifiers.insert(app.bundleIdentifier).second) selected.push_back(&app);

    const auto query = platform::trimmingWhitespaceAndNewlines(searchText);
    // selectedCount counts distinct chosen identifiers, before any search filtering or removal of
    // apps the scan found.
    Listing listing{.selectedCount = selected.size()};
    for (const auto& app : installedApps) {
        if (!matches(app, query)) continue;
        // matchingCount counts installed matches only; the chosen rows appended below do not raise
        // it.
        ++listing.matchingCount;
        // Each row's state is judged against the full chosen set, not just the matching apps.
        listing.rows.push_back({app.bundleIdentifier, app.displayName, app.appURL,
                                app.pickerState(selectedIdentifiers, ownBundleIdentifier_), app.enforcementNote});
    }
    // During a scan the installed list may still be partial, so chosen apps are appended only
    // after the scan ends.
    if (isScanning || selected.empty()) return listing;
    // Views into installedApps' identifiers, which stay in place for the rest of this call.
    std::set<std::string_view> scanned;
    for (const auto& installed : installedApps) scanned.insert(installed.bundleIdentifier);
    // Keeps only chosen apps the scan did not find and that match the query; the found ones
    // already have an installed row.
    std::erase_if(selected, [&](const MacBlockedApp* app) {
        return scanned.contains(app->bundleIdentifier) || !matches(*app, query);
    });
    // Stable, so apps with equal names keep their first-record order.
    platform::LocalizedCollation::current().stableSort(
        selected, [](const MacBlockedApp* app) -> const std::string& { return app->displayName; });
    for (const MacBlockedApp* app : selected)
        listing.rows.push_back({app->bundleIdentifier, app->displayName,
                                app->appPath ? std::optional<std::filesystem::path>(*app->appPath) : std::nullopt,
                                MacAppBlockingPickerState::selected(), app->launch.and_then(appEnforcementNote)});
    return listing;
}

AppBlockingAppSelection::Outcome AppBlockingAppSelection::addApp(const std::filesystem::path& appURL,
                                                                 platform::Instant now) const {
    // With no blocklist there is nowhere to add, so this succeeds without reading the entry.
    if (blocklists_.empty()) return {};
    auto app = MacBlockedApp::fromAppBundle(appURL, now, ownBundleIdentifier_);
    // An entry that fails to read or check yields its error description, and nothing is stored.
    if (!app) return std::unexpected(app.error().errorDescription());
    if (auto added = selectionStore_->add(std::move(*app), blocklists_.front().id); !added)
        return std::unexpected(added.error().description);
    return {};
}

AppBlockingAppSelection::Outcome AppBlockingAppSelection::removeApp(std::string_view bundleIdentifier) const {
    // Stops at the first failed remove; blocklists visited before it stay changed.
    for (const auto& blocklist : blocklists_) {
        // Fetched afresh on each pass, after any remove from the previous blocklist.
        const auto& selections = selectionStore_->selectionsByBlocklistId();
        const auto list = selections.find(blocklist.id);
        // Blocklists without the identifier are skipped, so the store is asked to remove only
        // where the app is present.
        if (list == selections.end() || std::ranges::none_of(list->second, [&](const MacBlockedApp& app) {
                return app.bundleIdentifier == bundleIdentifier;
            }))
            continue;
        if (auto removed = selectionStore_->remove(bundleIdentifier, blocklist.id); !removed)
            return std::unexpected(removed.error().description);
    }
    // Also succeeds when no blocklist held the identifier.
    return {};
}

void AppBlockingAppSelection::chooseAppFromAnotherFolder(platform::OpenPanel& panel,
                                                         std::function<platform::Instant()> now,
                                                         std::function<void(Outcome)> onChange) const {
    // Without a blocklist the panel never opens and onChange never runs.
    if (blocklists_.empty()) return;
    // Captures a copy of this selection, so the callback does not rely on this object after the
    // panel closes.
    panel.begin(openPanelOptions(), [selection = *this, now = std::move(now),
                                     onChange = std::move(onChange)](platform::OpenPanelResult result) {
        // A cancelled panel or an empty choice reports nothing; now is read only once a file has
        // been chosen.
        if (result.response != platform::OpenPanelResult::Response::ok || result.urls.empty()) return;
        // Only the first URL is used, since multiple selection is off.
        onChange(selection.addApp(result.urls.front(), now()));
    });
}

platform::OpenPanelOptions AppBlockingAppSelection::openPanelOptions() {
    // Opens at the system applications folder, accepts .desktop entries and directories, and
    // labels the button "Add".
    return {
        .allowsMultipleSelection = false,
        .canChooseDirectories = true,
        .canChooseFiles = true,
        .directoryURL = std::filesystem::path(systemApplicationsFolder),
        .allowedFileExtensions = {"desktop"},
        .treatsFilePackagesAsDirectories = false,
        .prompt = "Add",
    };
}

}  // namespace tidewell
