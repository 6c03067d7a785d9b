#pragma once

#include "blocking/apps/DesktopEntryProcessMatcher.h"
#include "blocking/apps/RunningAppBlockingWorkspace.h"
#include "platform/appkit/ProcessTable.h"
#include "platform/async/Clock.h"
#include "platform/async/RepeatingTimer.h"
#include "platform/foundation/FileOpenWatch.h"
#include "platform/foundation/FolderWatch.h"
#include "platform/foundation/ProcessEnvironment.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// The running-application blocker's view of a Linux session. The running
// applications are this user's processes, each taken as the desktop entry it
// was started from (see `DesktopEntryProcessMatcher`); a process is matched
// once, and again only when it changes or an application folder or entry does. Desktops send no activation notice that
// every session shares, so while an observer is registered the workspace looks again at each refresh tick instead.
// Another program cannot be hidden here, so hiding is not offered and the blocker terminates instead: SIGTERM to
// the application's own processes. Never a process of another user, never this
// process, never a protected desktop component (only blockable entries are
// ever matched). Lives on the main actor.
class ProcessTableRunningAppBlockingWorkspace final
    : public RunningAppBlockingWorkspace,
      public std::enable_shared_from_this<ProcessTableRunningAppBlockingWorkspace> {
public:
    static constexpr std::chrono::seconds refreshInterval{1};

    // `environment` names the application folders and the executable search path.
    static std::shared_ptr<ProcessTableRunningAppBlockingWorkspace> create(
        std::shared_ptr<platform::ProcessTable> processTable, const platform::ProcessEnvironment& environment,
        std::optional<std::string> ownBundleIdentifier, platform::Clock& clock);

    std::vector<std::shared_ptr<RunningAppBlockingApplication>> runningApplications() override;
    platform::WorkspaceObserverToken addActivationObserver(std::function<void()> action) override;
    void removeActivationObserver(platform::WorkspaceObserverToken token) override;
    // Only blockable ones are matched: a selections file may name anything.
    void blockedAppsChanged(const std::vector<MacBlockedApp>& blockedApps) override;

    // Each time the application folders have been read: every installed
    // application with what its entry names to start it, so that chosen ones
    // can remember it.
    std::function<void(const std::vector<MacBlockedApp>&)> onInstalledAppsRead;
    // Once for each blocked web app or page whose browser runs it in its own
    // processes, which are left running, until the blocked applications change.
    std::function<void(const std::string& desktopId)> onHostedAppLeftRunning;

private:
    struct Match {
        std::shared_ptr<const platform::RunningProcess> process;
        std::string desktopId;
    };

    ProcessTableRunningAppBlockingWorkspace(std::shared_ptr<platform::ProcessTable> processTable,
                                            std::vector<std::filesystem::path> applicationFolders,
                                            std::string executableSearchPath,
                                            std::optional<std::string> ownBundleIdentifier, platform::Clock& clock);

    // Read again only when something in an application folder or the blocked
    // applications have changed; then every process is matched again.
    const DesktopEntryProcessMatcher& matcher();
    // Matches a process that started or changed; whether the matches changed.
    bool match(const std::shared_ptr<const platform::RunningProcess>& process,
               const DesktopEntryProcessMatcher& entries);

    const std::shared_ptr<platform::ProcessTable> processTable_;
    const std::vector<std::filesystem::path> applicationFolders_;
    const std::string executableSearchPath_;
    const std::optional<std::string> ownBundleIdentifier_;
    platform::Clock& clock_;
    platform::FolderWatch entryFolders_;
    // The programs and scripts of the entries: one opened (started or exec'd)
    // has the table look for processes that now run it.
    std::optional<platform::FileOpenWatch> entryPrograms_;
    // A folder of theirs replaced, or removed and made again, shows in no
    // event: they are watched again under their paths once a minute, as often
    // as the table checks every process.
    static constexpr int watchAgainLooks = 60;
    int looksSinceWatchedAgain_ = 0;
    // As the application folders were last read.
    std::vector<MacBlockedApp> installedApps_;
    // Each with its entry's launch as last seen.
    std::vector<MacBlockedApp> blockedApps_;
    bool blockedAppsChanged_ = false;
    std::set<std::string, std::less<>> hostedAppsLeftRunning_;
    DesktopEntryProcessMatcher matcher_;
    // The processes matched to an entry, by id.
    std::map<pid_t, Match> matches_;
    // What the last scan was given and found; none until the first, and
    // after the entries changed.
    std::optional<std::vector<std::shared_ptr<const platform::RunningProcess>>> scannedProcesses_;
    std::vector<std::shared_ptr<RunningAppBlockingApplication>> running_;
    std::map<platform::WorkspaceObserverToken, std::unique_ptr<platform::RepeatingTimer>> observers_;
    platform::WorkspaceObserverToken nextToken_ = 1;
};

}  // namespace tidewell
