#include "blocking/apps/ChosenAppLaunches.h"

#include "blocking/apps/MacInstalledAppStore.h"
#include "platform/async/RunElsewhere.h"
#include "platform/async/SharedExecutor.h"

namespace tidewell {
namespace {

boost::asio::awaitable<std::vector<MacBlockedApp>> readInstalledApps(std::vector<std::filesystem::path> folders,
                                                                     std::optional<std::string> ownBundleIdentifier) {
    std::vector<MacBlockedApp> apps;
    for (auto& entry : MacInstalledAppStore::discoverEntries(folders, ownBundleIdentifier, [] { return false; }))
        apps.push_back(std::move(entry.app));
    co_return apps;
}

}  // namespace

boost::asio::awaitable<void> rememberChosenAppLaunches(std::weak_ptr<MacAppBlockingSelectionStore> store,
                                                       std::vector<std::filesystem::path> applicationFolders,
                                                       std::optional<std::string> ownBundleIdentifier) {
    if (const auto chosen = store.lock(); !chosen || chosen->selectionsByBlocklistId().empty()) co_return;
    const auto installed = co_await platform::runElsewhere(
        platform::sharedExecutor(), readInstalledApps(std::move(applicationFolders), std::move(ownBundleIdentifier)));
    // A failed write is logged by the store.
    if (const auto chosen = store.lock()) (void)chosen->rememberLaunches(installed);
}

}  // namespace tidewell
