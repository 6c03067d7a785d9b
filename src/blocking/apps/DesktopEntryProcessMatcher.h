#pragma once

#include "blocking/apps/MacBlockedApp.h"
#include "platform/appkit/ProcessTable.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// Tells which installed desktop entry a process was started from. In order:
// the entry its systemd unit names; the program the entry runs; the script
// the entry runs (relative to the folder its "Path" names where it is not
// absolute), as an interpreter's first argument (relative to the process's
// working folder where it is not absolute); a program of the same
// name as the entry's, unless that name is a generic interpreter or launcher
// (a wrapper script that execs the real program, as Debian's chromium); the
// entry of its Flatpak application; the entry of its Snap. A program run
// through the dynamic loader is the loader's first argument; one deleted since
// it started is known by the path it had; where a program's path cannot be
// read, the process's first argument names it, else the kernel's command name.
// A blocked application is known by what its entry named when chosen or last
// seen, and comes first: a process tied to it in any of these ways, and to
// other entries as well, is taken as the blocked one (the renamed copy of its
// entry starts the same program).
class DesktopEntryProcessMatcher final {
public:
    DesktopEntryProcessMatcher() = default;
    // Each application is known by its launch, when it has one, and by its id.
    // `executableSearchPath` finds the programs that entries name without a folder.
    DesktopEntryProcessMatcher(const std::vector<MacBlockedApp>& blockedApps,
                               const std::vector<MacBlockedApp>& installedApps, std::string_view executableSearchPath);

    std::optional<std::string> desktopId(const platform::RunningProcess& process) const;
    // The programs and scripts the entries run, by their paths.
    std::vector<std::filesystem::path> programFiles() const;

    // The desktop id that a control group's systemd unit names
    // ("app[-<launcher>]-<id>[-<random>].scope" or "app[-<launcher>]-<id>[@<random>].service",
    // with "-" in the id escaped as "\x2d"), if it is one of `knownIds`.
    static std::optional<std::string> desktopIdOfControlGroup(std::string_view controlGroup,
                                                              const std::set<std::string, std::less<>>& knownIds);
    // Interpreters, launchers and the dynamic loader run many applications, so
    // their name tells none apart.
    static bool isGenericProgram(std::string_view name);
    // What a program's arguments tell of its entry: an interpreter's or a
    // launcher's, the script or file they name by its path; the dynamic
    // loader's, the program they name, also by its name.
    static platform::ProgramArguments argumentsOfProgramAt(const std::filesystem::path& program);

private:
    using Index = std::map<std::string, std::string, std::less<>>;

    void addApp(const MacBlockedApp& app, std::string_view executableSearchPath);
    // False when the program is an interpreter or launcher, which tells nothing.
    bool addProgram(std::string_view program, const std::string& id, std::string_view executableSearchPath);
    // The first entry wins, unless a later one is the one `key` itself names
    // and the first is not blocked.
    void addPreferring(Index& index, const std::string& key, const std::string& id,
                       const std::string& preferredId) const;
    std::optional<std::string> controlGroupDesktopId(const platform::RunningProcess& process) const;
    std::optional<std::string> programDesktopId(const platform::RunningProcess& process) const;
    std::optional<std::string> flatpakDesktopId(const platform::RunningProcess& process) const;
    std::optional<std::string> snapDesktopId(const platform::RunningProcess& process) const;

    std::set<std::string, std::less<>> blockedIds_;
    std::set<std::string, std::less<>> ids_;
    std::map<std::filesystem::path, std::string> idByProgram_;
    std::map<std::filesystem::path, std::string> idByScript_;
    Index idByProgramName_;
    // By the first 15 bytes of the name, as the kernel shows a program.
    Index idByCommand_;
    Index idByFlatpak_;
    Index idBySnap_;
};

}  // namespace tidewell
