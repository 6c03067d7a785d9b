/*
 * Maps the current user's processes to installed desktop entries, so the app blocker can list,
 * watch and terminate running applications. `runningApplications` rescans installed entries only
 * when an application folder's modification time changes. It then gives each process a desktop id
 * from its control group's unit name, falling back to its resolved executable path, and groups the
 * processes by id. There is no activation event, so observers are repeating timers.
 */
#include "blocking/ProcessTableRunningAppBlockingWorkspace.h"

#include "blocking/MacInstalledAppStore.h"
#include "platform/foundation/DesktopEntry.h"

#include <algorithm>
#include <ranges>

namespace tidewell {
namespace {

// One desktop entry's running processes.
class ProcessTableRunningApplication final : public RunningAppBlockingApplication {
public:
    ProcessTableRunningApplication(std::string desktopId, std::shared_ptr<platform::ProcessTable> processTable)
        : desktopId_(std::move(desktopId)),
          processTable_(std::move(processTable)) {}

    void add(platform::RunningProcess process) { processes_.push_back(std::move(process)); }

    std::optional<std::string> bundleIdentifier() const override { return desktopId_; }
    // An entry counts as terminated once none of its processes is still running.
    bool isTerminated() const override {
        return std::ranges::none_of(processes_,
                                    [this](const auto& process) { return processTable_->isRunning(process); });
    }
    // No desktop lets one program hide another.
    bool hide() override { return false; }
    bool terminate() override {
        bool requested = false;
        // The terminate call comes before `||`, so every process is asked even after one request
        // has succeeded; the result is whether any request went through.
        for (const auto& process : processes_) requested = processTable_->terminate(process) || requested;
        return requested;
    }

private:
    const std::string desktopId_;
    const std::shared_ptr<platform::ProcessTable> processTable_;
    std::vector<platform::RunningProcess> processes_;
};

// Turns the unit-name escape "\x2d" back into "-" and copies everything else unchanged, so
// "org.foo\x2dbar" gives "org.foo-bar"; other escapes stay as they are.
std::string unescapedUnitName(std::string_view text) {
    std::string result;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text.substr(index).starts_with("\\x2d")) {
            result += '-';
            index += 3;
        } else {
            result += text[index];
        }
    }
    return result;
}

// The program a desktop entry runs: TryExec, else the first word of Exec.
std::optional<std::string> entryProgram(const platform::DesktopEntry& entry) {
    if (auto program = entry.value("TryExec"); program && !program->empty()) return program;
    const auto command = entry.value("Exec");
    if (!command) return std::nullopt;
    std::string_view text = *command;
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    // A quoted program runs to the closing quote, so `"/opt/My App/run" %u` gives "/opt/My
    // App/run"; an unclosed quote gives nothing.
    if (text.starts_with('"')) {
        const auto end = text.find('"', 1);
        return end == std::string_view::npos ? std::nullopt : std::optional<std::string>(text.substr(1, end - 1));
    }
    const auto word = text.substr(0, text.find(' '));
    return word.empty() ? std::nullopt : std::optional<std::string>(word);
}

std::filesystem::file_time_type modificationTime(const std::filesystem::path& folder) {
    std::error_code missing;
    const auto time = std::filesystem::last_write_time(folder, missing);
    // A missing folder reads as the earliest time, so creating it later changes the snapshot and
    // forces a rescan.
    return missing ? std::filesystem::file_time_type::min() : time;
}

}  // namespace

std::shared_ptr<ProcessTableRunningAppBlockingWorkspace> ProcessTableRunningAppBlockingWorkspace::create(
    std::shared_ptr<platform::ProcessTable> processTable, const platform::ProcessEnvironment& environment,
    std::optional<std::string> ownBundleIdentifier, platform::Clock& clock) {
    // The object is made inside a shared_ptr, which `shared_from_this` in `addActivationObserver`
    // needs; without PATH, the search path falls back to the common system folders.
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
      clock_(clock) {}

std::vector<std::shared_ptr<RunningAppBlockingApplication>>
ProcessTableRunningAppBlockingWorkspace::runningApplications() {
    const auto& apps = installedApps();
    std::vector<std::shared_ptr<RunningAppBlockingApplication>> running;
    std::map<std::string, std::shared_ptr<ProcessTableRunningApplication>, std::less<>> byId;
    for (auto& process : processTable_->processes()) {
        // Skips other users' processes and this program's own process.
        if (process.user != processTable_->currentUser() || process.pid == processTable_->currentProcess()) continue;
        const auto id = desktopId(process, apps);
        if (!id) continue;
        // Processes with the same desktop id share one application, kept in the order its first
        // process was seen.
        auto& application = byId[*id];
        if (!application) {
            application = std::make_shared<ProcessTableRunningApplication>(*id, processTable_);
            running.push_back(application);
        }
        application->add(std::move(process));
    }
    return running;
}

platform::WorkspaceObserverToken ProcessTableRunningAppBlockingWorkspace::addActivationObserver(
    std::function<void()> action) {
    const auto token = nextToken_++;
    observers_.emplace(
        token, platform::RepeatingTimer::start<ProcessTableRunningAppBlockingWorkspace>(
                   clock_, refreshInterval, shared_from_this(), [action = std::move(action)](auto&) { action(); }));
    return token;
}

void ProcessTableRunningAppBlockingWorkspace::removeActivationObserver(platform::WorkspaceObserverToken token) {
    observers_.erase(token);
}

std::optional<std::string> ProcessTableRunningAppBlockingWorkspace::desktopIdOfControlGroup(
    std::string_view controlGroup, const std::set<std::string, std::less<>>& knownIds) {
    auto unit = controlGroup.substr(controlGroup.rfind('/') + 1);
    if (!unit.starts_with("app-")) return std::nullopt;
    unit.remove_prefix(4);
    if (unit.ends_with(".scope")) {
        unit.remove_suffix(6);
        // A scope ends in a random part; an application's id never holds a bare "-".
        unit = unit.substr(0, unit.rfind('-'));
    } else if (unit.ends_with(".service")) {
        unit.remove_suffix(8);
        unit = unit.substr(0, unit.find('@'));
    } else {
        return std::nullopt;
    }
    // With or without the launcher's name in front.
    for (const auto candidate : {unit, unit.substr(std::min(unit.find('-'), unit.size() - 1) + 1)}) {
        auto id = unescapedUnitName(candidate);
        if (knownIds.contains(id)) return id;
    }
    return std::nullopt;
}

const ProcessTableRunningAppBlockingWorkspace::InstalledApps& ProcessTableRunningAppBlockingWorkspace::installedApps() {
    auto versions = applicationFolders_ | std::views::transform(modificationTime);
    std::vector<std::filesystem::file_time_type> current(versions.begin(), versions.end());
    // Reuses the last scan while every folder's modification time matches the one recorded when it
    // was taken.
    if (scannedVersions_ == current) return installedApps_;
    scannedVersions_ = std::move(current);
    installedApps_ = {};
    for (const auto& app :
         MacInstalledAppStore::discoverApps(applicationFolders_, ownBundleIdentifier_, [] { return false; })) {
        installedApps_.ids.insert(app.bundleIdentifier);
        const auto entry = platform::DesktopEntry::read(app.appURL);
        const auto command = entry ? entryProgram(*entry) : std::nullopt;
        if (const auto program = command ? programPath(*command) : std::nullopt) {
            // `emplace` keeps the first id for a program that two entries share; entries whose
            // program can't be resolved are known by id only.
            installedApps_.idByProgram.emplace(*program, app.bundleIdentifier);
        }
    }
    return installedApps_;
}

std::optional<std::filesystem::path> ProcessTableRunningAppBlockingWorkspace::programPath(
    std::string_view command) const {
    std::error_code error;
    // A command with a "/" must be absolute and is resolved through symlinks; one that doesn't
    // exist yields nothing.
    if (command.find('/') != std::string_view::npos) {
        const std::filesystem::path path{command};
        if (!path.is_absolute()) return std::nullopt;
        auto canonical = std::filesystem::canonical(path, error);
        return error ? std::nullopt : std::optional(std::move(canonical));
    }
    // A bare name is looked up in each absolute search-path folder in order, and the first folder
    // holding it as a regular file wins; relative folders are skipped.
    for (const auto folder : std::views::split(executableSearchPath_, ':')) {
        const std::filesystem::path directory{std::string_view{folder.begin(), folder.end()}};
        if (!directory.is_absolute()) continue;
        auto canonical = std::filesystem::canonical(directory / command, error);
        if (!error && std::filesystem::is_regular_file(canonical, error)) return canonical;
    }
    return std::nullopt;
}

std::optional<std::string> ProcessTableRunningAppBlockingWorkspace::desktopId(const platform::RunningProcess& process,
                                                                              const InstalledApps& apps) const {
    // The control group is tried first; the executable lookup covers only entries whose program
    // was resolved.
    if (auto id = desktopIdOfControlGroup(process.controlGroup, apps.ids)) return id;
    const auto found = apps.idByProgram.find(process.executable);
    if (found == apps.idByProgram.end()) return std::nullopt;
    return found->second;
}

}  // namespace tidewell
