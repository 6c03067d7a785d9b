#pragma once

#include "blocking/apps/MacBlockedApp.h"
#include "blocking/apps/MacInstalledApp.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/Published.h"

#include <boost/asio/awaitable.hpp>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// Auxiliary programs left out of the installed list. A name must not contain a
// term as written; an identifier must not contain it with its blanks removed.
inline constexpr std::array<std::string_view, 8> installedAppExcludedTerms{
    " error", "helper", "installer", " launcher helper", "uninstaller", "updater", "crash reporter", "diagnostics",
};

// An application entry as a scan reads it: what choosing it records, and
// whether menus list it. One kept out of menus ("NoDisplay") is installed all
// the same: the picker does not offer it, but its processes are still known.
struct InstalledAppEntry {
    MacBlockedApp app;
    bool listedInMenus = true;
};

// Lists the applications installed on this computer for the application picker:
// the desktop entries of the XDG application folders, scanned on the shared
// executor and published on the main actor. A cancelled scan never publishes.
class MacInstalledAppStore final : public platform::ObservableObject,
                                   public std::enable_shared_from_this<MacInstalledAppStore> {
public:
    // `environment` must outlive the store.
    static std::shared_ptr<MacInstalledAppStore> create(platform::MainActor& mainActor,
                                                        const platform::ProcessEnvironment& environment,
                                                        std::optional<std::string> ownBundleIdentifier);
    ~MacInstalledAppStore();

    // The last completed scan in display-name order; empty while a scan runs.
    const std::vector<MacInstalledApp>& apps() const { return *apps_; }
    platform::AnyPublisher<std::vector<MacInstalledApp>> appsPublisher() const { return apps_.publisher(); }
    bool isLoading() const { return *isLoading_; }
    platform::AnyPublisher<bool> isLoadingPublisher() const { return isLoading_.publisher(); }

    // Cancels any scan, empties the list and starts a new scan.
    void reload();
    // Cancels the scan; the list stays as it is.
    void cancel();

    // The application folders, least important first, so that a later folder's
    // entry wins: each of $XDG_DATA_DIRS in reverse, then $XDG_DATA_HOME.
    static std::vector<std::filesystem::path> searchRoots(const platform::ProcessEnvironment& environment);
    // The applications the picker offers: those of `discoverEntries` that menus list.
    static std::vector<MacInstalledApp> discoverApps(const std::vector<std::filesystem::path>& roots,
                                                     const std::optional<std::string>& ownBundleIdentifier,
                                                     const std::function<bool()>& isCancelled);
    // Reads the folders' direct entries, asking `isCancelled` before each folder
    // and each entry; a cancelled scan returns what it has collected. In
    // display-name order.
    static std::vector<InstalledAppEntry> discoverEntries(const std::vector<std::filesystem::path>& roots,
                                                          const std::optional<std::string>& ownBundleIdentifier,
                                                          const std::function<bool()>& isCancelled);
    // Adds the entry when it is a blockable application; replaces an earlier
    // entry of the same identifier, or removes it when this entry is hidden
    // (deleted).
    static void addCandidate(const std::filesystem::path& entry, std::map<std::string, InstalledAppEntry>& apps,
                             const std::optional<std::string>& ownBundleIdentifier);

private:
    MacInstalledAppStore(platform::MainActor& mainActor, const platform::ProcessEnvironment& environment,
                         std::optional<std::string> ownBundleIdentifier);

    // Waits on the main actor for the scan elsewhere, and publishes it unless
    // it was stopped or the store has gone by then.
    static boost::asio::awaitable<void> scanAndPublish(std::weak_ptr<MacInstalledAppStore> weakStore,
                                                       std::vector<std::filesystem::path> roots,
                                                       std::optional<std::string> ownBundleIdentifier,
                                                       std::stop_token stop);

    platform::MainActor& mainActor_;
    const platform::ProcessEnvironment& environment_;
    const std::optional<std::string> ownBundleIdentifier_;
    platform::Published<std::vector<MacInstalledApp>> apps_{*this, {}};
    platform::Published<bool> isLoading_{*this, false};
    // Stops the current scan, and keeps the result of one it superseded from publishing.
    std::stop_source scanStop_{std::nostopstate};
};

}  // namespace tidewell
