#include "blocking/apps/ChosenAppLaunches.h"

#include "blocking/apps/MacInstalledAppStore.h"
#include "platform/async/RunElsewhere.h"
#include "platform/async/SharedExecutor.h"

#include <algorithm>

namespace tidewell {
namespace {

// The installed applications as their entries name them; and each of
// `unknown` that none of them is, as its own entry's file names it where that
// file is still there (hidden, as deleted entries are).
boost::asio::awaitable<std::vector<MacBlockedApp>> readLaunches(std::vector<std::filesystem::path> folders,
                                                                std::vector<MacBlockedApp> unknown,
                                                                std::optional<std::string> ownBundleIdentifier) {
    std::vector<MacBlockedApp> apps;
    for (auto& entry : MacInstalledAppStore::discoverEntries(folders, ownBundleIdentifier, [] { return false; }))
        apps.push_back(std::move(entry.app));
    for (const auto& chosen : unknown) {
        if (!chosen.appPath ||
            std::ranges::find(apps, chosen.bundleIdentifier, &MacBlockedApp::bundleIdentifier) != apps.end())
            continue;
        auto ownEntry = MacBlockedApp::fromAppBundle(*chosen.appPath, {}, ownBundleIdentifier);
        if (ownEntry && ownEntry->bundleIdentifier == chosen.bundleIdentifier) apps.push_back(std::move(*ownEntry));
    }
    co_return apps;
}

}  // namespace

boost::asio::awaitable<void> rememberChosenAppLaunches(std::weak_ptr<MacAppBlockingSelectionStore> store,
                                                       std::vector<std::filesystem::path> applicationFolders,
                                                       std::optional<std::string> ownBundleIdentifier) {
    // Those from an older file, which name no launch. The store is not held while the folders are read.
    std::vector<MacBlockedApp> unknown;
    {
        const auto chosen = store.lock();
        if (!chosen || chosen->selectionsByBlocklistId().empty()) co_return;
        for (const auto& [blocklistId, apps] : chosen->selectionsByBlocklistId())
            std::ranges::copy_if(apps, std::back_inserter(unknown),
                                 [](const MacBlockedApp& app) { return !app.launch; });
    }
    const auto launches = co_await platform::runElsewhere(
        platform::sharedExecutor(),
        readLaunches(std::move(applicationFolders), std::move(unknown), std::move(ownBundleIdentifier)));
    // A failed write is logged by the store.
    if (const auto chosen = store.lock()) (void)chosen->rememberLaunches(launches);
}

}  // namespace tidewell
