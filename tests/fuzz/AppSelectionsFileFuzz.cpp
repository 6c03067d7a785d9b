// The application selections file as the app finds it at launch (its JSON,
// ISO 8601 dates and base64 bookmark data): any text reads or is refused with
// a reason, and whatever reads is written back to a file that reads the same.
#include "blocking/apps/BlockedApps.h"
#include "blocking/apps/MacAppBlockingSelectionFile.h"
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "support/fuzz/FuzzDriver.h"

#include <set>

namespace tidewell::fuzzing {
void fuzzOneInput(std::string_view input) {
    const auto file = freshScratchFolder() / "MacAppBlockingSelections.json";
    writeFile(file, input);
    const MacAppBlockingSelectionStore store(file, std::chrono::system_clock::now(), quietLogger());

    const auto selections = MacAppBlockingSelectionFile::decode(input);
    if (!selections) {
        require(!selections.error().empty(), "a refused file says why");
        require(store.selectionsByBlocklistId().empty(), "a refused file leaves the store empty");
        require(!std::filesystem::exists(file), "a refused file is set aside, not left to be written over");
        return;
    }
    require(store.selectionsByBlocklistId() == *selections, "the store holds what the file says");

    const auto written = MacAppBlockingSelectionFile::encode(*selections);
    require(written.has_value(), "what was read can be written");
    const auto reread = MacAppBlockingSelectionFile::decode(*written);
    require(reread && *reread == *selections, "what was written reads back unchanged");

    std::vector<std::string> blocklistIds;
    for (const auto& [blocklistId, apps] : *selections) blocklistIds.push_back(blocklistId);
    std::set<std::string, std::less<>> bundleIdentifiers;
    for (const auto& app : blockedAppsForBlocklistIds(blocklistIds, *selections)) {
        require(bundleIdentifiers.insert(app.bundleIdentifier).second, "each blocked application is listed once");
    }
}

}  // namespace tidewell::fuzzing
