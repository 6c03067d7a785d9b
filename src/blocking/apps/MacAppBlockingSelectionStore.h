#pragma once

#include "blocking/apps/BlockedApps.h"
#include "blocking/records/WebsiteBlocklist.h"
#include "platform/foundation/OwnedFile.h"
#include "platform/foundation/StandardDirectories.h"
#include "platform/logging/Logger.h"
#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/Published.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// The applications chosen per blocklist on this computer, kept in the
// selections file. Every change is saved first and published only once saved:
// a change that cannot be saved is reported, logged and leaves both the map and
// the file as they were, so the map never claims what the file does not hold.
// Only what entries name to start the chosen apps is known before it is saved.
class MacAppBlockingSelectionStore final : public platform::ObservableObject {
public:
    // Reads the file once. A file that exists but cannot be read or decoded is
    // set aside under a time stamp from `now` and logged, and the store starts
    // empty; nothing is written while reading.
    MacAppBlockingSelectionStore(std::filesystem::path fileURL, std::chrono::system_clock::time_point now,
                                 platform::Logger logger);

    // "Tidewell/MacAppBlockingSelections.json" in the Application Support folder.
    static std::optional<std::filesystem::path> defaultFileURL(const platform::StandardDirectories& directories);

    const SelectionsByBlocklistId& selectionsByBlocklistId() const { return *selectionsByBlocklistId_; }
    platform::AnyPublisher<SelectionsByBlocklistId> selectionsByBlocklistIdPublisher() const {
        return selectionsByBlocklistId_.publisher();
    }
    const std::filesystem::path& fileURL() const { return file_.path(); }

    std::vector<MacBlockedApp> apps(std::string_view blocklistId) const;

    // Replaces any record with the same bundle identifier, then sorts by name.
    std::expected<void, platform::StorageError> add(MacBlockedApp app, const std::string& blocklistId);
    // Drops every record with that bundle identifier; an emptied list loses its key.
    std::expected<void, platform::StorageError> remove(std::string_view bundleIdentifier,
                                                       const std::string& blocklistId);
    // Gives every target the source's applications, replacing what it had, saving
    // after each; the first failure stops the copy.
    std::expected<void, platform::StorageError> copySelections(std::string_view sourceBlocklistId,
                                                               const std::vector<WebsiteBlocklist>& targets);
    std::expected<void, platform::StorageError> clearAll();
    // Empties the map at once and then saves it: unlike the changes above, the
    // map stays empty even when the save fails (which is logged), as the user
    // asked for nothing to stay chosen.
    std::expected<void, platform::StorageError> discardAll();
    std::expected<void, platform::StorageError> save();
    // The chosen applications among these remember what their entries name
    // now; saved and published once, and only when something changed. Kept
    // in the map also when the save fails, as blocking goes by it.
    std::expected<void, platform::StorageError> rememberLaunches(const std::vector<MacBlockedApp>& installedApps);

private:
    std::expected<void, platform::StorageError> write(const SelectionsByBlocklistId& selections);
    std::expected<void, platform::StorageError> commit(SelectionsByBlocklistId selections);

    platform::OwnedFile file_;
    platform::Logger logger_;
    std::optional<platform::StorageError> keptUnreadableFile_;
    platform::Published<SelectionsByBlocklistId> selectionsByBlocklistId_{*this, {}};
};

}  // namespace tidewell
