#pragma once

#include "blocking/apps/MacAppBlockingPickerState.h"
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/apps/MacBlockedApp.h"
#include "blocking/apps/MacInstalledApp.h"
#include "blocking/records/WebsiteBlocklist.h"
#include "platform/appkit/OpenPanel.h"
#include "platform/foundation/Instant.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// One row of the app selection list.
struct AppSelectionRow {
    std::string bundleIdentifier;
    std::string displayName;
    // The desktop entry: the installed one, or the chosen record's own path
    // for a selected application the scan did not find.
    std::optional<std::filesystem::path> appURL;
    MacAppBlockingPickerState state;
    // Why blocking can never end the application, where that is so.
    std::optional<std::string> enforcementNote{};

    bool operator==(const AppSelectionRow&) const = default;
};

// What the app selection screen shows and does for a set of blocklists, apart
// from how it looks. Adds go to the first blocklist; removals visit them all.
class AppBlockingAppSelection final {
public:
    // The text of a failed change, as the screen shows it.
    using Outcome = std::expected<void, std::string>;

    AppBlockingAppSelection(std::vector<WebsiteBlocklist> blocklists,
                            std::shared_ptr<MacAppBlockingSelectionStore> selectionStore,
                            std::optional<std::string> ownBundleIdentifier);

    // The chosen applications of every blocklist, each once, by display name.
    std::vector<MacBlockedApp> selectedApps() const;
    std::set<std::string, std::less<>> selectedBundleIdentifiers() const;
    // The installed applications matching the search text, trimmed.
    static std::vector<MacInstalledApp> filteredApps(const std::vector<MacInstalledApp>& installedApps,
                                                     std::string_view searchText);
    // "Available" for an empty search, else "Matching"; the untrimmed text decides.
    static std::string_view matchingCountLabel(std::string_view searchText);

    // What the list shows for the installed applications and the search text.
    struct Listing {
        std::size_t selectedCount = 0;
        // The matching installed applications.
        std::size_t matchingCount = 0;
        // A row per matching installed application, then, once the scan has
        // finished, a selected row for each matching chosen application that
        // the scan did not find, so that it can still be removed.
        std::vector<AppSelectionRow> rows{};
    };
    Listing listing(const std::vector<MacInstalledApp>& installedApps, std::string_view searchText,
                    bool isScanning) const;

    // Whether adding can go anywhere: there is a blocklist.
    bool canAdd() const { return !blocklists_.empty(); }
    // Reads and checks the desktop entry, then adds it to the first blocklist.
    // Does nothing, successfully, without a blocklist.
    Outcome addApp(const std::filesystem::path& appURL, platform::Instant now) const;
    // Removes the application from every blocklist that holds it, in order,
    // stopping at the first that cannot be saved.
    Outcome removeApp(std::string_view bundleIdentifier) const;
    // Asks for a desktop entry in the system's applications folder and adds
    // it; `onChange` runs with the outcome unless the panel was cancelled or
    // there is no blocklist.
    void chooseAppFromAnotherFolder(platform::OpenPanel& panel, std::function<platform::Instant()> now,
                                    std::function<void(Outcome)> onChange) const;

    static platform::OpenPanelOptions openPanelOptions();

private:
    std::vector<WebsiteBlocklist> blocklists_;
    std::shared_ptr<MacAppBlockingSelectionStore> selectionStore_;
    std::optional<std::string> ownBundleIdentifier_;
};

}  // namespace tidewell
