/*
 * Presents this user's processes as running applications by matching each to a blocked desktop
 * entry. `runningApplications` first asks `matcher` for the current `DesktopEntryProcessMatcher`,
 * which rereads the folders when they changed and rebuilds itself when they or the blocked list
 * did, clearing all matches. It then walks the process table against the previous scan, so only
 * new or changed processes go through `match`. Finally it groups `matches_` by desktop id into
 * `ProcessTableRunningApplication` objects. Activation observers are one-second repeating timers
 * aligned to the clock.
 */
#include "blocking/apps/ProcessTableRunningAppBlockingWorkspace.h"

#include "blocking/apps/AppBlockingValidation.h"
#include "blocking/apps/MacInstalledAppStore.h"
#include "platform/async/MainActorAssertion.h"

#include <algorithm>
#include <limits>
#include <ranges>

namespace tidewell {
namespace {

// One desktop entry's running processes.
class ProcessTableRunningApplication final : public RunningAppBlockingApplication {
public:
    ProcessTableRunningApplication(std::string desktopId, std::shared_ptr<platform::ProcessTable> processTable)
        : desktopId_(std::move(desktopId)),
          processTable_(std::move(processTable)) {}

    void add(std::shared_ptr<const platform::RunningProcess> process) { processes_.push_back(std::move(process)); }

    std::optional<std::string> bundleIdentifier() const override { return desktopId_; }
    // True when none of its processes is still running, which includes having none at all.
    bool isTerminated() const override {
        return std::ranges::none_of(processes_,
                                    [this](const auto& process) { return processTable_->isRunning(*process); });
    }
    // No desktop lets one program hide another.
    bool offersHiding() const override { return false; }
    bool hide() override { return false; }
    bool terminate() override {
        bool requested = false;
        // The call comes before `||`, so every process is sent a request even after one succeeded;
        // the result says whether any was.
        for (const auto& process : processes_) requested = processTable_->terminate(*process) || requested;
        return requested;
    }

private:
    const std::string desktopId_;
    const std::shared_ptr<platform::ProcessTable> processTable_;
    std::vector<std::shared_ptr<const platform::RunningProcess>> processes_;
};

}  // namespace

std::shared_ptr<ProcessTableRunningAppBlockingWorkspace> ProcessTableRunningAppBlockingWorkspace::create(
    std::shared_ptr<platform::ProcessTable> processTable, const platform::ProcessEnvironment& environment,
    std::optional<std::string> ownBundleIdentifier, platform::Clock& clock) {
    // PATH falls back to a fixed list only when unset; an empty value is kept as it is.
    return std::shared_ptr<ProcessTableRunningAppBlockingWorkspace>(new ProcessTableRunningAppBlockingWorkspace(
        std::move(processTable), MacInstalledAppStore::searchRoots(environment),
        environment.value("PATH").value_or("/usr/local/bin:/usr/bin:/bin"), std::move(ownBundleIdentifier), clock));
}

ProcessTableRunningAppBlockingWorkspace::ProcessTableRunningAppBlockingWorkspace(
    std::shared_ptr<platform::ProcessTable> processTable, std::vector<std::filesystem::path> applicationFolders,
    std::string executableSearchPath, std::optional<std::string> ownBundleIdentifier, platform::Clock& clock)
    : processTable_(std::move(processTable)),
      applicationFolders_(std::move(applicationFolders)),
      executableSearchPath_(std::move(executableSearchPath)),
      ownBundleIdentifier_(std::move(ownBundleIdentifier)),
      clock_(clock),
      entryFolders_(applicationFolders_) {}

std::vector<std::shared_ptr<RunningAppBlockingApplication>>
ProcessTableRunningAppBlockingWorkspace::runningApplications() {
    platform::assertOnMainActor();
    // Called before reading the table: a rebuilt matcher clears `matches_` and
    // `scannedProcesses_`, so the walk below matches every process.
    const auto& entries = matcher();
    bool opened = entryPrograms_->opened();
    // On every 60th look the program paths are watched again.
    if (++looksSinceWatchedAgain_ >= watchAgainLooks) {
        looksSinceWatchedAgain_ = 0;
        opened = entryPrograms_->watchPathsAgain() || opened;
    }
    // When an entry program was opened, the table is told to check programs again at its next
    // look.
    if (opened) processTable_->checkProgramsAtNextLook();
    const auto& processes = processTable_->processes();
    // The same processes, each the very object matched before, and the same
    // entries make the same applications: nothing is built while nothing started or ended.
    if (scannedProcesses_ && std::ranges::equal(processes, *scannedProcesses_)) return running_;
    // Both lists are in order of id: walked together, only the processes that
    // started, ended or changed are matched or forgotten.
    static const std::vector<std::shared_ptr<const platform::RunningProcess>> none;
    const auto& previous = scannedProcesses_ ? *scannedProcesses_ : none;
    bool changed = !scannedProcesses_;
    auto old = previous.begin();
    // Advances `old` up to `pid`, erasing the match of each earlier process, which has ended.
    // Example: previous [10, 20, 30], now [10 same object, 25, 30 new object]: 10 is skipped,
    // reaching 25 forgets 20 and matches 25, and 30 is matched again because its object changed.
    const auto forgetUntil = [&](pid_t pid) {
        for (; old != previous.end() && (*old)->pid < pid; ++old) changed = matches_.erase((*old)->pid) > 0 || changed;
    };
    for (const auto& process : processes) {
        forgetUntil(process->pid);
        const bool known = old != previous.end() && (*old)->pid == process->pid;
        if (known && *old == process) {
            ++old;
            continue;
        }
        if (known) ++old;
        // Written `match(...) || changed` so the match runs even when something already changed.
        changed = match(process, entries) || changed;
    }
    // Forgets every previous process beyond the last current one.
    forgetUntil(std::numeric_limits<pid_t>::max());
    scannedProcesses_ = processes;
    // Unchanged matches return the applications built before, the same objects.
    if (!changed) return running_;
    std::vector<std::shared_ptr<RunningAppBlockingApplication>> running;
    // Keys view the desktop ids held in `matches_`, which outlive this loop. Applications come in
    // order of their lowest matched pid, each gathering all its processes.
    std::map<std::string_view, std::shared_ptr<ProcessTableRunningApplication>, std::less<>> byId;
    for (const auto& [pid, match] : matches_) {
        auto& application = byId[match.desktopId];
        if (!application) {
            application = std::make_shared<ProcessTableRunningApplication>(match.desktopId, processTable_);
            running.push_back(application);
        }
        application->add(match.process);
    }
    running_ = running;
    return running;
}

bool ProcessTableRunningAppBlockingWorkspace::match(const std::shared_ptr<const platform::RunningProcess>& process,
                                                    const DesktopEntryProcessMatcher& entries) {
    // Processes of other users, and this process, get an empty ownership, so any earlier match of
    // theirs is dropped.
    const bool mine = process->user == processTable_->currentUser() && process->pid != processTable_->currentProcess();
    auto ownership = mine ? entries.ownership(*process) : DesktopEntryProcessMatcher::Ownership{};
    // Reported once per hosted app until `blockedAppsChanged` clears the set; the callback may be
    // unset.
    if (const auto& hosted = ownership.hostedBlockedApp;
        hosted && hostedAppsLeftRunning_.insert(*hosted).second && onHostedAppLeftRunning)
        onHostedAppLeftRunning(*hosted);
    if (ownership.desktopId) {
        matches_.insert_or_assign(process->pid, Match{process, std::move(*ownership.desktopId)});
        return true;
    }
    // An unmatched process counts as a change only when it had a match before.
    return matches_.erase(process->pid) > 0;
}

platform::WorkspaceObserverToken ProcessTableRunningAppBlockingWorkspace::addActivationObserver(
    std::function<void()> action) {
    // Tokens count up from 1 and are not reused. `shared_from_this` requires the workspace to be
    // owned by a shared_ptr, as `create` ensures.
    const auto token = nextToken_++;
    // On the clock's whole seconds, where the menu-bar refresh ticks too: both
    // wake the program once a second instead of each at its own moment.
    observers_.emplace(token, platform::RepeatingTimer::startAligned<ProcessTableRunningAppBlockingWorkspace>(
                                  clock_, refreshInterval, shared_from_this(),
                                  [action = std::move(action)](auto&, platform::Clock::TimePoint) { action(); }));
    return token;
}

void ProcessTableRunningAppBlockingWorkspace::removeActivationObserver(platform::WorkspaceObserverToken token) {
    // Erasing the entry destroys that token's timer.
    observers_.erase(token);
}

void ProcessTableRunningAppBlockingWorkspace::blockedAppsChanged(const std::vector<MacBlockedApp>& blockedApps) {
    std::vector<MacBlockedApp> blockable;
    // Entries that fail validation are dropped before matching, whatever the selections named.
    std::ranges::copy_if(blockedApps, std::back_inserter(blockable), [this](const MacBlockedApp& app) {
        return validateAppForBlocking(app.bundleIdentifier, app.displayName, app.appPath.value_or(""),
                                      ownBundleIdentifier_)
            .has_value();
    });
    // An unchanged list leaves the matcher as it is and keeps the hosted-app notices already sent.
    if (blockable == blockedApps_) return;
    blockedApps_ = std::move(blockable);
    blockedAppsChanged_ = true;
    // Cleared so each hosted app is reported again under the new list.
    hostedAppsLeftRunning_.clear();
}

const DesktopEntryProcessMatcher& ProcessTableRunningAppBlockingWorkspace::matcher() {
    // Installed entries are reread with a scan that is never cancelled, and include entries kept
    // out of menus.
    const bool entriesChanged = entryFolders_.changed();
    if (entriesChanged) {
        installedApps_.clear();
        for (auto& entry :
             MacInstalledAppStore::discoverEntries(applicationFolders_, ownBundleIdentifier_, [] { return false; }))
            installedApps_.push_back(std::move(entry.app));
        if (onInstalledAppsRead) onInstalledAppsRead(installedApps_);
    }
    // With neither changed, the existing matcher and matches stand.
    if (!entriesChanged && !blockedAppsChanged_) return matcher_;
    blockedAppsChanged_ = false;
    // What an entry names now is what its application is remembered by.
    for (auto& blocked : blockedApps_) {
        const auto installed =
            std::ranges::find(installedApps_, blocked.bundleIdentifier, &MacBlockedApp::bundleIdentifier);
        // A blocked app not found among the installed ones keeps the launch it was given.
        if (installed != installedApps_.end()) blocked.launch = installed->launch;
    }
    matcher_ = DesktopEntryProcessMatcher(blockedApps_, installedApps_, executableSearchPath_);
    // The watch now covers the new matcher's program files.
    entryPrograms_.emplace(matcher_.programFiles());
    // Clearing both makes the next walk treat every process as new.
    matches_.clear();
    scannedProcesses_.reset();
    return matcher_;
}

}  // namespace tidewell
