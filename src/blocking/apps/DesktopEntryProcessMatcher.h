#pragma once

#include "blocking/apps/MacBlockedApp.h"
#include "blocking/apps/RuntimeInvocation.h"
#include "platform/appkit/ProcessTable.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

// Tells which installed desktop entry a process was started from, by the
// strongest evidence any entry has for it:
// 1. its scope: the entry its systemd unit names, the entry of its Flatpak
//    application or of its Snap;
// 2. its exact program, or what an interpreter or runtime runs (see
//    `RuntimeInvocation`): the script (or the app, for a runtime such as
//    electron) that its first operand names, relative to the process's
//    working folder where it is not absolute (an entry's own script relative
//    to the folder its "Path" names), or the module that "python3 -m" runs;
// 3. a program of the same name as the entry's, unless that name is a generic
//    interpreter or launcher (a wrapper script that execs the real program, as
//    Debian's chromium), or the title a node process gave itself as the
//    entry's command has it do.
// A program run through the dynamic loader is the loader's first argument; one
// deleted since it started is known by the path it had; where a program's path
// cannot be read, the process's first argument names it, else the kernel's
// command name.
// Where several entries start the same program with different arguments (a
// browser and its web apps, a launcher and its games), a process belongs to
// the one whose own arguments it carries, the most of them winning. A blocked
// application is known by what its entry named when chosen or last seen; being
// blocked decides only between entries that start the very same command, as a
// renamed or copied entry does, and then also over the other entry's scope.
// Never an application's: the keyring, the session's openers and services,
// Tidewell, the desktop's own components and an interactive shell; nor a
// browser for a web app or page it hosts, which it runs in its own processes.
class DesktopEntryProcessMatcher final {
public:
    struct Ownership {
        // The entry the process belongs to.
        std::optional<std::string> desktopId;
        // A blocked web app or page that the process, a browser, hosts: the
        // process is the browser's, and ending it would end the browser.
        std::optional<std::string> hostedBlockedApp;
    };

    DesktopEntryProcessMatcher() = default;
    // Each application is known by its launch, when it has one, and by its id.
    // `executableSearchPath` finds the programs that entries name without a folder.
    DesktopEntryProcessMatcher(const std::vector<MacBlockedApp>& blockedApps,
                               const std::vector<MacBlockedApp>& installedApps, std::string_view executableSearchPath);

    Ownership ownership(const platform::RunningProcess& process) const;
    std::optional<std::string> desktopId(const platform::RunningProcess& process) const {
        return ownership(process).desktopId;
    }
    // The programs and scripts the entries run, by their paths.
    std::vector<std::filesystem::path> programFiles() const;

    // The desktop id that a control group's systemd unit names
    // ("app[-<launcher>]-<id>[-<random>].scope" or "app[-<launcher>]-<id>[@<random>].service",
    // with "-" in the id escaped as "\x2d"), if it is one of `knownIds`.
    static std::optional<std::string> desktopIdOfControlGroup(std::string_view controlGroup,
                                                              const std::set<std::string, std::less<>>& knownIds);
    // Interpreters, runtimes, launchers and the dynamic loader run many
    // applications, so their name tells none apart.
    static bool isGenericProgram(std::string_view name);
    // What a program's arguments tell of its entry: an interpreter's or a
    // launcher's, the script or file they name by its path; the dynamic
    // loader's, the program they name, also by its name; any other's, which
    // of the entries that start it started it.
    static platform::ProgramArguments argumentsOfProgramAt(const std::filesystem::path& program);
    // The file name of the program a launch runs, or of the script its
    // interpreter runs, or the module it runs; and whether it opens a page or
    // web app in a browser.
    struct LaunchedProgram {
        std::string name;
        bool hostedByBrowser = false;
    };
    static std::optional<LaunchedProgram> launchedProgram(const DesktopEntryLaunch& launch);

private:
    struct Entry {
        std::string id;
        bool blocked = false;
        // The program as found and its arguments after it, field codes
        // dropped, and the folder it runs in: equal for a renamed or copied entry.
        std::vector<std::string> command;
        std::set<std::string, std::less<>> arguments;
        // A page or web app that a browser runs in its own processes.
        bool hostedByBrowser = false;
    };
    using Group = std::vector<std::size_t>;
    template <class Key>
    using Index = std::map<Key, Group, std::less<>>;

    void addApp(const MacBlockedApp& app, bool blocked, std::string_view executableSearchPath);
    // False when the program is an interpreter or launcher, which tells nothing.
    bool addProgram(std::string_view program, std::size_t entry, std::string_view executableSearchPath);
    Group scopeEntries(const platform::RunningProcess& process) const;
    // Of the process's program (`named` when only its arguments name it) or
    // what its interpreter runs (`script` where that is a file found): by its
    // exact path or module, and by its name or the name it gave itself.
    std::pair<Group, Group> programEntries(const platform::RunningProcess& process,
                                           const std::filesystem::path& program, bool named,
                                           const RuntimeInvocation& invocation,
                                           const std::optional<std::filesystem::path>& script) const;
    // The one entry of those with equal evidence that the process belongs to.
    std::optional<std::size_t> chosenOf(const Group& group, const std::set<std::string, std::less<>>& carried) const;
    // The arguments of an entry that no other entry of the group shares with all the rest.
    std::set<std::string, std::less<>> ownArguments(std::size_t entry, const Group& group) const;

    std::vector<Entry> entries_;
    std::set<std::string, std::less<>> ids_;
    Index<std::string> entriesById_;
    Index<std::filesystem::path> entriesByProgram_;
    Index<std::filesystem::path> entriesByScript_;
    Index<std::string> entriesByProgramName_;
    // By the module a Python interpreter runs, and the title a node process gives itself.
    Index<std::string> entriesByModule_;
    Index<std::string> entriesByTitle_;
    // By the first 15 bytes of the name, as the kernel shows a program.
    Index<std::string> entriesByCommand_;
    Index<std::string> entriesByFlatpak_;
    Index<std::string> entriesBySnap_;
};

}  // namespace tidewell
