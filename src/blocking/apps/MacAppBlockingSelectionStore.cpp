/*
 * Keeps the chosen applications per blocklist, reading them from an OwnedFile once and publishing
 * them through a Published map. Each change copies the current map, edits the copy and hands it to
 * commit, which writes first and publishes only when the write succeeds. write refuses while a
 * read error is held, encodes the map, writes the text and logs any failure. discardAll and
 * rememberLaunches publish their map whether or not the save succeeds.
 */
#include "blocking/apps/MacAppBlockingSelectionStore.h"

#include "blocking/apps/MacAppBlockingSelectionFile.h"

#include <map>

namespace tidewell {

MacAppBlockingSelectionStore::MacAppBlockingSelectionStore(std::filesystem::path fileURL,
                                                           std::chrono::system_clock::time_point now,
                                                           platform::Logger logger)
    : file_(std::move(fileURL)),
      logger_(std::move(logger)) {
    // Besides the value, the read can hand back an error to hold; while it is held, write returns
    // that error instead of writing.
    auto contents =
        file_.readKeepingUnreadable<SelectionsByBlocklistId>(MacAppBlockingSelectionFile::decode, now, logger_);
    keptUnreadableFile_ = std::move(contents.writeBlocker);
    // With no value, whether the file is missing or unreadable, the map stays empty.
    if (contents.value) selectionsByBlocklistId_ = std::move(*contents.value);
}

std::optional<std::filesystem::path> MacAppBlockingSelectionStore::defaultFileURL(
    const platform::StandardDirectories& directories) {
    const auto folder = directories.applicationSupport();
    if (!folder) return std::nullopt;
    return *folder / "Tidewell" / "MacAppBlockingSelections.json";
}

// Returns a copy that callers may change freely; an unknown id gives an empty list.
std::vector<MacBlockedApp> MacAppBlockingSelectionStore::apps(std::string_view blocklistId) const {
    const auto& selections = selectionsByBlocklistId();
    const auto found = selections.find(blocklistId);
    return found == selections.end() ? std::vector<MacBlockedApp>{} : found->second;
}

std::expected<void, platform::StorageError> MacAppBlockingSelectionStore::add(MacBlockedApp app,
                                                                              const std::string& blocklistId) {
    auto list = apps(blocklistId);
    // Erasing before appending keeps one record per bundle identifier; sorting afterwards places
    // the new record by display name.
    std::erase_if(list, [&](const MacBlockedApp& each) { return each.bundleIdentifier == app.bundleIdentifier; });
    list.push_back(std::move(app));
    sortByDisplayName(list);

    auto selections = selectionsByBlocklistId();
    selections[blocklistId] = std::move(list);
    return commit(std::move(selections));
}

std::expected<void, platform::StorageError> MacAppBlockingSelectionStore::remove(std::string_view bundleIdentifier,
                                                                                 const std::string& blocklistId) {
    auto list = apps(blocklistId);
    std::erase_if(list, [&](const MacBlockedApp& each) { return each.bundleIdentifier == bundleIdentifier; });

    auto selections = selectionsByBlocklistId();
    // For an unknown blocklist the list is empty, so the key is erased, and the file is still
    // written.
    if (list.empty()) {
        selections.erase(blocklistId);
    } else {
        selections[blocklistId] = std::move(list);
    }
    return commit(std::move(selections));
}

std::expected<void, platform::StorageError> MacAppBlockingSelectionStore::copySelections(
    std::string_view sourceBlocklistId, const std::vector<WebsiteBlocklist>& targets) {
    const auto source = apps(sourceBlocklistId);
    // Nothing to copy returns success without writing, so an empty source never clears any target.
    if (source.empty() || targets.empty()) return {};
    const auto copied = uniqueBlockedApps(source);
    for (const auto& target : targets) {
        // Takes the published map again on each round, since the previous commit published its
        // change. If the second of three targets fails, the first keeps the copy and the second
        // and third stay as they were.
        auto selections = selectionsByBlocklistId();
        selections[target.id] = copied;
        if (auto committed = commit(std::move(selections)); !committed) return committed;
    }
    return {};
}

std::expected<void, platform::StorageError> MacAppBlockingSelectionStore::clearAll() {
    // Unlike discardAll, a failed save leaves the map as it was.
    return commit({});
}

std::expected<void, platform::StorageError> MacAppBlockingSelectionStore::discardAll() {
    selectionsByBlocklistId_ = SelectionsByBlocklistId{};
    return save();
}

std::expected<void, platform::StorageError> MacAppBlockingSelectionStore::rememberLaunches(
    const std::vector<MacBlockedApp>& installedApps) {
    // The keys view strings inside installedApps and are valid only during this call. With
    // duplicate identifiers the first installed application wins, since emplace does not
    // overwrite.
    std::map<std::string_view, const DesktopEntryLaunch*> launches;
    for (const auto& installed : installedApps)
        if (installed.launch) launches.emplace(installed.bundleIdentifier, &*installed.launch);
    auto selections = selectionsByBlocklistId();
    bool changed = false;
    for (auto& [blocklistId, apps] : selections) {
        for (auto& app : apps) {
            const auto launch = launches.find(app.bundleIdentifier);
            // An installed application without a launch never clears one already stored.
            if (launch == launches.end() || app.launch == *launch->second) continue;
            app.launch = *launch->second;
            changed = true;
        }
    }
    // With nothing changed, nothing is written or published.
    if (!changed) return {};
    // A launch serves only to block its app: it is known at once, also when
    // it cannot be saved now (logged), and the next save writes it.
    auto saved = write(selections);
    selectionsByBlocklistId_ = std::move(selections);
    return saved;
}

std::expected<void, platform::StorageError> MacAppBlockingSelectionStore::save() {
    return write(selectionsByBlocklistId());
}

std::expected<void, platform::StorageError> MacAppBlockingSelectionStore::write(
    const SelectionsByBlocklistId& selections) {
    auto saved = [&]() -> std::expected<void, platform::StorageError> {
        // A held read error is returned without encoding and without touching the file, and it is
        // logged like any other failure.
        if (keptUnreadableFile_) return std::unexpected(*keptUnreadableFile_);
        auto text = MacAppBlockingSelectionFile::encode(selections);
        if (!text) return std::unexpected(text.error());
        return file_.write(*text);
    }();
    if (!saved) {
        logger_.error("Could not save the application selections: {}", platform::Public{saved.error().description});
    }
    return saved;
}

std::expected<void, platform::StorageError> MacAppBlockingSelectionStore::commit(SelectionsByBlocklistId selections) {
    if (auto saved = write(selections); !saved) return saved;
    // Published only after a successful write.
    selectionsByBlocklistId_ = selections;
    return {};
}

}  // namespace tidewell
