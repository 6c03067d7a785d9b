#include "blocking/apps/DesktopEntryProcessMatcher.h"

#include "blocking/apps/ProtectedPrograms.h"
#include "blocking/apps/RuntimeInvocation.h"
#include "platform/foundation/DesktopEntry.h"

#include <algorithm>
#include <array>
#include <ranges>
#include <span>

namespace tidewell {
namespace {

// Interpreters and runtimes run the script or app their first path argument
// names; launchers run what their arguments name.
constexpr std::array<std::string_view, 28> genericPrograms{
    "sh",     "bash", "dash", "zsh",  "ksh",  "mksh",     "fish",    "csh",  "tcsh",   "env",
    "python", "pypy", "perl", "ruby", "node", "nodejs",   "gjs",     "lua",  "luajit", "php",
    "tclsh",  "wish", "java", "mono", "wine", "electron", "flatpak", "snap",
};

// The dynamic loader ("ld-linux-x86-64.so.2", "ld64.so.2", "ld-musl-x86_64.so.1")
// runs the program its arguments name.
bool isDynamicLoader(std::string_view name) {
    return (name.starts_with("ld-") || name.starts_with("ld64")) && name.find(".so") != std::string_view::npos;
}

// The program the dynamic loader runs and its arguments: the loader's first
// argument after its options.
std::span<const std::string> loadedProgram(std::span<const std::string> arguments) {
    constexpr std::array<std::string_view, 7> optionsWithValues{
        "--library-path",        "--inhibit-rpath",     "--audit", "--preload", "--argv0",
        "--glibc-hwcaps-prefix", "--glibc-hwcaps-mask",
    };
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const auto& argument = arguments[index];
        if (std::ranges::find(optionsWithValues, argument) != optionsWithValues.end())
            ++index;
        else if (!argument.starts_with("--"))
            return arguments.subspan(index);
    }
    return {};
}

// The kernel keeps at most 15 bytes of a program's name as its command.
std::string commandName(std::string_view name) {
    return std::string(name.substr(0, 15));
}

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

// "[<launcher>-]<id>" of a desktop-launched unit, still escaped.
std::optional<std::string_view> applicationUnitName(std::string_view controlGroup) {
    auto unit = controlGroup.substr(controlGroup.rfind('/') + 1);
    if (!unit.starts_with("app-")) return std::nullopt;
    unit.remove_prefix(4);
    if (unit.ends_with(".scope")) {
        unit.remove_suffix(6);
        // A scope ends in a random part; an application's id never holds a bare "-".
        return unit.substr(0, unit.rfind('-'));
    }
    if (unit.ends_with(".service")) {
        unit.remove_suffix(8);
        return unit.substr(0, unit.find('@'));
    }
    return std::nullopt;
}

std::optional<std::string> flatpakApplicationOfControlGroup(std::string_view controlGroup) {
    constexpr std::string_view launcher = "flatpak-";
    const auto unit = applicationUnitName(controlGroup);
    if (!unit || !unit->starts_with(launcher)) return std::nullopt;
    return unescapedUnitName(unit->substr(launcher.size()));
}

std::optional<std::filesystem::path> canonicalPath(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    if (error) return std::nullopt;
    return canonical;
}

// Where a command runs from: as written when it holds a folder, else found on
// the search path.
std::optional<std::filesystem::path> programPath(std::string_view command, std::string_view searchPath) {
    if (command.find('/') != std::string_view::npos) {
        const std::filesystem::path path{command};
        return path.is_absolute() ? canonicalPath(path) : std::nullopt;
    }
    for (const auto folder : std::views::split(searchPath, ':')) {
        const std::filesystem::path directory{std::string_view{folder.begin(), folder.end()}};
        if (!directory.is_absolute()) continue;
        std::error_code error;
        const auto canonical = canonicalPath(directory / command);
        if (canonical && std::filesystem::is_regular_file(*canonical, error)) return canonical;
    }
    return std::nullopt;
}

// The script an interpreter or launcher runs, or the app a runtime runs,
// when its path is absolute or, as "./app.py" run from its folder, relative
// to a known working folder.
std::optional<std::filesystem::path> scriptFile(const RuntimeInvocation& invocation,
                                                const std::filesystem::path& workingFolder) {
    if (!invocation.file) return std::nullopt;
    const std::filesystem::path file{*invocation.file};
    if (file.is_absolute()) return canonicalPath(file);
    return workingFolder.is_absolute() ? canonicalPath(workingFolder / file) : std::nullopt;
}

std::string fileName(std::string_view path) {
    return std::filesystem::path(path).filename().string();
}

// "env NAME=value ... program ..." runs the program.
std::span<const std::string> withoutEnv(std::span<const std::string> arguments) {
    if (arguments.empty() || std::filesystem::path(arguments.front()).filename() != "env") return arguments;
    const auto program = std::ranges::find_if(arguments.begin() + 1, arguments.end(), [](const std::string& argument) {
        return !argument.starts_with('-') && argument.find('=') == std::string::npos;
    });
    return {program, arguments.end()};
}

// What a process runs: its program, and its arguments from the program's own name on.
struct ProcessProgram {
    std::filesystem::path program;
    std::span<const std::string> arguments;
    // Its program's path could not be read, so its first argument names it.
    bool named = false;
};

std::optional<ProcessProgram> processProgram(const platform::RunningProcess& process) {
    ProcessProgram running{process.executable, process.arguments, process.executable.empty()};
    if (running.named && !running.arguments.empty()) running.program = running.arguments.front();
    if (isDynamicLoader(running.program.filename().string())) {
        running.arguments = loadedProgram(running.arguments);
        if (running.arguments.empty()) return std::nullopt;
        running.program = running.arguments.front();
    }
    return running;
}

// A shell's own options: none names a script, and none asks it to run a command.
bool runsNothingGiven(std::span<const std::string> arguments) {
    return std::ranges::all_of(arguments | std::views::drop(1), [](const std::string& argument) {
        return argument.starts_with('-') && (argument.starts_with("--") || argument.find('c') == std::string::npos);
    });
}

// The arguments a process carries. A program that rewrote its command line
// into one text (as a browser's helpers do) carries its words.
std::set<std::string, std::less<>> carriedArguments(std::span<const std::string> arguments) {
    std::set<std::string, std::less<>> carried;
    if (arguments.size() == 1) {
        for (const auto word : std::views::split(std::string_view(arguments.front()), ' ') | std::views::drop(1))
            carried.emplace(std::string_view(word.begin(), word.end()));
    } else {
        for (const auto& argument : arguments | std::views::drop(1)) carried.insert(argument);
    }
    return carried;
}

// A page or web app opened in a browser: "--app-id=…", "--app=…" or an address.
bool namesAPage(std::span<const std::string> arguments) {
    return std::ranges::any_of(arguments, [](const std::string& argument) {
        return argument.starts_with("--app") || argument.find("://") != std::string::npos;
    });
}

// Tidewell's own program, by its path: another instance of it is never ended.
const std::filesystem::path& ownProgram() {
    static const std::filesystem::path program = [] {
        std::error_code error;
        auto path = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path{} : path;
    }();
    return program;
}

void append(std::vector<std::size_t>& group, const std::vector<std::size_t>& more) {
    for (const auto entry : more)
        if (std::ranges::find(group, entry) == group.end()) group.push_back(entry);
}

template <class Index, class Key>
const std::vector<std::size_t>& entriesAt(const Index& index, const Key& key) {
    static const std::vector<std::size_t> none;
    const auto found = index.find(key);
    return found == index.end() ? none : found->second;
}

}  // namespace

DesktopEntryProcessMatcher::DesktopEntryProcessMatcher(const std::vector<MacBlockedApp>& blockedApps,
                                                       const std::vector<MacBlockedApp>& installedApps,
                                                       std::string_view executableSearchPath) {
    std::set<std::string_view> blockedIds;
    for (const auto& app : blockedApps) {
        if (!blockedIds.insert(app.bundleIdentifier).second) continue;
        // Known by what it named when chosen, else by what its entry names now.
        const auto installed = std::ranges::find(installedApps, app.bundleIdentifier, &MacBlockedApp::bundleIdentifier);
        auto known = app;
        if (!known.launch && installed != installedApps.end()) known.launch = installed->launch;
        addApp(known, true, executableSearchPath);
    }
    for (const auto& app : installedApps)
        if (!blockedIds.contains(app.bundleIdentifier)) addApp(app, false, executableSearchPath);
}

bool DesktopEntryProcessMatcher::isGenericProgram(std::string_view name) {
    if (isDynamicLoader(name)) return true;
    return std::ranges::find(genericPrograms, programFamily(name)) != genericPrograms.end();
}

platform::ProgramArguments DesktopEntryProcessMatcher::argumentsOfProgramAt(const std::filesystem::path& program) {
    const auto name = program.filename().string();
    if (isDynamicLoader(name)) return platform::ProgramArguments::nameAProgram;
    // Any other program may be one that several entries start with arguments of their own.
    return isGenericProgram(name) ? platform::ProgramArguments::nameAFile : platform::ProgramArguments::tellItsUse;
}

std::optional<DesktopEntryProcessMatcher::LaunchedProgram> DesktopEntryProcessMatcher::launchedProgram(
    const DesktopEntryLaunch& launch) {
    const auto arguments = platform::desktopEntryExecArguments(launch.exec.value_or(""));
    const auto command = withoutEnv(arguments);
    if (command.empty()) return std::nullopt;
    std::string name = fileName(command.front());
    if (name == "flatpak") {
        // "flatpak run --command=<program> <application> …" runs that program in the sandbox.
        constexpr std::string_view option = "--command=";
        const auto program = std::ranges::find_if(
            command, [option](const std::string& argument) { return argument.starts_with(option); });
        if (program != command.end()) name = fileName(program->substr(option.size()));
    } else if (isGenericProgram(name)) {
        const auto invocation = RuntimeInvocation::of(name, command);
        if (invocation.file)
            name = fileName(*invocation.file);
        else if (invocation.module)
            name = *invocation.module;
    }
    return LaunchedProgram{name, browserName(name) && namesAPage(command.subspan(1))};
}

void DesktopEntryProcessMatcher::addApp(const MacBlockedApp& app, bool blocked, std::string_view executableSearchPath) {
    const auto index = entries_.size();
    auto& entry =
        entries_.emplace_back(Entry{.id = app.bundleIdentifier, .blocked = blocked, .command = {}, .arguments = {}});
    ids_.insert(app.bundleIdentifier);
    entriesById_[app.bundleIdentifier].push_back(index);
    if (!app.launch) return;
    const auto& launch = *app.launch;
    const auto arguments = platform::desktopEntryExecArguments(launch.exec.value_or(""));
    const auto command = withoutEnv(arguments);
    if (!command.empty()) {
        const auto path = programPath(command.front(), executableSearchPath);
        entry.command.push_back(path ? path->string() : command.front());
        entry.command.insert(entry.command.end(), command.begin() + 1, command.end());
        entry.command.push_back(launch.workingFolder.value_or(""));
        entry.arguments.insert(command.begin() + 1, command.end());
        entry.hostedByBrowser = launchedProgram(launch).value_or(LaunchedProgram{}).hostedByBrowser;
        if (!addProgram(command.front(), index, executableSearchPath)) {
            const auto invocation = RuntimeInvocation::of(fileName(command.front()), command);
            // An entry's command runs in the folder its "Path" names, if any.
            if (const auto script = scriptFile(invocation, launch.workingFolder.value_or("")))
                append(entriesByScript_[*script], {index});
            if (invocation.module) append(entriesByModule_[*invocation.module], {index});
            if (invocation.title) append(entriesByTitle_[*invocation.title], {index});
        }
    }
    if (launch.tryExec && !launch.tryExec->empty()) addProgram(*launch.tryExec, index, executableSearchPath);
    if (launch.flatpak) append(entriesByFlatpak_[*launch.flatpak], {index});
    if (launch.snapInstanceName) append(entriesBySnap_[*launch.snapInstanceName], {index});
}

bool DesktopEntryProcessMatcher::addProgram(std::string_view program, std::size_t entry,
                                            std::string_view executableSearchPath) {
    const auto name = std::filesystem::path(program).filename().string();
    const auto path = programPath(program, executableSearchPath);
    if (isGenericProgram(name) || (path && isGenericProgram(path->filename().string()))) return false;
    append(entriesByProgramName_[name], {entry});
    append(entriesByCommand_[commandName(name)], {entry});
    if (path) {
        append(entriesByProgram_[*path], {entry});
        // A script runs as its interpreter's first argument.
        append(entriesByScript_[*path], {entry});
        append(entriesByProgramName_[path->filename().string()], {entry});
        append(entriesByCommand_[commandName(path->filename().string())], {entry});
    }
    return true;
}

DesktopEntryProcessMatcher::Ownership DesktopEntryProcessMatcher::ownership(
    const platform::RunningProcess& process) const {
    const auto running = processProgram(process);
    if (!running) return {};
    // What the process is: the script or module an interpreter runs, else its program.
    const auto programName = running->program.filename().string();
    const auto invocation =
        isGenericProgram(programName) ? RuntimeInvocation::of(programName, running->arguments) : RuntimeInvocation{};
    const auto script = scriptFile(invocation, process.workingFolder);
    auto name = script ? script->filename().string() : invocation.module.value_or(programName);
    if (name.empty()) name = process.command;
    if (protectedProgram(name) || (!ownProgram().empty() && process.executable == ownProgram())) return {};
    if (isShellProgram(programName) && runsNothingGiven(running->arguments)) return {};

    const auto carried = carriedArguments(running->arguments);
    const auto programs = programEntries(process, running->program, running->named, invocation, script);
    const auto& [byPath, byName] = programs;
    const auto& programGroup = byPath.empty() ? byName : byPath;
    // A scope names the entry that started the process; where that entry
    // starts its program with arguments of its own that the process lacks,
    // another entry's launch of the same program started it.
    Group byScope = scopeEntries(process);
    std::erase_if(byScope, [&](std::size_t entry) {
        return std::ranges::find(programGroup, entry) != programGroup.end() &&
               !std::ranges::includes(carried, ownArguments(entry, programGroup));
    });
    std::optional<std::size_t> owner;
    for (const Group* group : std::initializer_list<const Group*>{&byScope, &byPath, &byName}) {
        if (group->empty()) continue;
        owner = chosenOf(*group, carried);
        break;
    }
    if (!owner) return {};
    // A renamed or copied entry starts the very same command as the chosen one.
    if (!entries_[*owner].blocked && !entries_[*owner].command.empty()) {
        const auto same = std::ranges::find_if(
            entries_, [&](const Entry& entry) { return entry.blocked && entry.command == entries_[*owner].command; });
        if (same != entries_.end()) owner = static_cast<std::size_t>(same - entries_.begin());
    }
    if (!entries_[*owner].hostedByBrowser) return {.desktopId = entries_[*owner].id, .hostedBlockedApp = std::nullopt};
    // A web app's window lives in the browser's own process: the process is
    // the browser's, whatever started it.
    Ownership ownership{.desktopId = std::nullopt, .hostedBlockedApp = std::nullopt};
    if (entries_[*owner].blocked) ownership.hostedBlockedApp = entries_[*owner].id;
    Group browser;
    std::ranges::copy_if(programGroup, std::back_inserter(browser),
                         [this](std::size_t entry) { return !entries_[entry].hostedByBrowser; });
    if (const auto host = chosenOf(browser, carried)) ownership.desktopId = entries_[*host].id;
    return ownership;
}

std::optional<std::size_t> DesktopEntryProcessMatcher::chosenOf(
    const Group& group, const std::set<std::string, std::less<>>& carried) const {
    Group best;
    std::size_t mostCarried = 0;
    for (const auto entry : group) {
        const auto own = ownArguments(entry, group);
        if (!std::ranges::includes(carried, own)) continue;
        if (best.empty() || own.size() > mostCarried) {
            best = {entry};
            mostCarried = own.size();
        } else if (own.size() == mostCarried) {
            best.push_back(entry);
        }
    }
    if (best.empty()) return std::nullopt;
    const auto sameCommand = [&](std::size_t blocked) {
        return std::ranges::all_of(
            best, [&](std::size_t other) { return entries_[other].command == entries_[blocked].command; });
    };
    for (const auto entry : best)
        if (entries_[entry].blocked && sameCommand(entry)) return entry;
    // Between different commands that the process fits alike, not the blocked one.
    const auto unblocked = std::ranges::find_if(best, [this](std::size_t entry) { return !entries_[entry].blocked; });
    return unblocked != best.end() ? *unblocked : best.front();
}

std::set<std::string, std::less<>> DesktopEntryProcessMatcher::ownArguments(std::size_t entry,
                                                                            const Group& group) const {
    std::set<std::string, std::less<>> own;
    for (const auto& argument : entries_[entry].arguments)
        if (std::ranges::any_of(group,
                                [&](std::size_t other) { return !entries_[other].arguments.contains(argument); }))
            own.insert(argument);
    return own;
}

DesktopEntryProcessMatcher::Group DesktopEntryProcessMatcher::scopeEntries(
    const platform::RunningProcess& process) const {
    if (const auto id = desktopIdOfControlGroup(process.controlGroup, ids_)) return entriesAt(entriesById_, *id);
    const auto flatpak = process.flatpakApplication ? process.flatpakApplication
                                                    : flatpakApplicationOfControlGroup(process.controlGroup);
    if (flatpak) {
        if (const auto& group = entriesAt(entriesByFlatpak_, *flatpak); !group.empty()) return group;
        return entriesAt(entriesById_, *flatpak);
    }
    const std::string_view controlGroup = process.controlGroup;
    auto unit = controlGroup.substr(controlGroup.rfind('/') + 1);
    if (!unit.starts_with("snap.")) return {};
    unit.remove_prefix(5);
    const auto dot = unit.find('.');
    if (dot == std::string_view::npos) return {};
    const auto snap = unit.substr(0, dot);
    // "<app>-<uuid>.scope" or "<app>.service"; the application's own name may hold "-".
    const auto application = unit.substr(dot + 1, unit.find('.', dot + 1) - dot - 1);
    for (auto end = application.size(); end > 0 && end != std::string_view::npos;
         end = application.rfind('-', end - 1)) {
        const auto id = std::string(snap) + '_' + std::string(application.substr(0, end));
        if (ids_.contains(id)) return entriesAt(entriesById_, id);
    }
    return entriesAt(entriesBySnap_, snap);
}

std::pair<DesktopEntryProcessMatcher::Group, DesktopEntryProcessMatcher::Group>
DesktopEntryProcessMatcher::programEntries(const platform::RunningProcess& process,
                                           const std::filesystem::path& program, bool named,
                                           const RuntimeInvocation& invocation,
                                           const std::optional<std::filesystem::path>& script) const {
    Group byPath = entriesAt(entriesByProgram_, program);
    // A path the process named may hold links; the link of its program never does.
    if (program != process.executable && program.is_absolute())
        if (const auto canonical = canonicalPath(program)) append(byPath, entriesAt(entriesByProgram_, *canonical));
    const auto name = program.filename().string();
    Group byName;
    if (isGenericProgram(name)) {
        if (script) append(byPath, entriesAt(entriesByScript_, *script));
        if (invocation.module) append(byPath, entriesAt(entriesByModule_, *invocation.module));
        // A name the process gave itself tells no more than a program's name.
        if (invocation.title) byName = entriesAt(entriesByTitle_, *invocation.title);
    } else if (!name.empty()) {
        byName = entriesAt(entriesByProgramName_, name);
    }
    if (byName.empty() && named && !process.command.empty() && !isGenericProgram(process.command))
        byName = entriesAt(entriesByCommand_, process.command);
    return {std::move(byPath), std::move(byName)};
}

std::vector<std::filesystem::path> DesktopEntryProcessMatcher::programFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto* index : {&entriesByProgram_, &entriesByScript_})
        for (const auto& [path, entries] : *index) files.push_back(path);
    return files;
}

std::optional<std::string> DesktopEntryProcessMatcher::desktopIdOfControlGroup(
    std::string_view controlGroup, const std::set<std::string, std::less<>>& knownIds) {
    const auto unit = applicationUnitName(controlGroup);
    if (!unit) return std::nullopt;
    // With or without the launcher's name in front.
    for (const auto candidate : {*unit, unit->substr(std::min(unit->find('-'), unit->size() - 1) + 1)}) {
        auto id = unescapedUnitName(candidate);
        if (knownIds.contains(id)) return id;
    }
    return std::nullopt;
}

}  // namespace tidewell
