#include "blocking/apps/DesktopEntryProcessMatcher.h"

#include "platform/foundation/DesktopEntry.h"

#include <algorithm>
#include <array>
#include <ranges>
#include <span>

namespace tidewell {
namespace {

constexpr std::array<std::string_view, 27> genericPrograms{
    "sh",     "bash",   "dash",  "zsh",  "ksh",  "mksh", "fish",   "csh",     "tcsh",
    "env",    "python", "pypy",  "perl", "ruby", "node", "nodejs", "gjs",     "lua",
    "luajit", "php",    "tclsh", "wish", "java", "mono", "wine",   "flatpak", "snap",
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

// The script an interpreter or launcher runs: its first argument after the
// options, when that is an absolute path or, as "./app.py" run from its
// folder, one relative to a known working folder.
std::optional<std::filesystem::path> scriptArgument(std::span<const std::string> arguments,
                                                    const std::filesystem::path& workingFolder) {
    for (const auto& argument : arguments | std::views::drop(1)) {
        if (argument.starts_with('-')) continue;
        if (argument.starts_with('/')) return canonicalPath(argument);
        return workingFolder.is_absolute() ? canonicalPath(workingFolder / argument) : std::nullopt;
    }
    return std::nullopt;
}

// "env NAME=value ... program ..." runs the program.
std::span<const std::string> withoutEnv(std::span<const std::string> arguments) {
    if (arguments.empty() || std::filesystem::path(arguments.front()).filename() != "env") return arguments;
    const auto program = std::ranges::find_if(arguments.begin() + 1, arguments.end(), [](const std::string& argument) {
        return !argument.starts_with('-') && argument.find('=') == std::string::npos;
    });
    return {program, arguments.end()};
}

template <class Map, class Key>
std::optional<std::string> lookup(const Map& index, const Key& key) {
    const auto found = index.find(key);
    if (found == index.end()) return std::nullopt;
    return found->second;
}

}  // namespace

DesktopEntryProcessMatcher::DesktopEntryProcessMatcher(const std::vector<MacBlockedApp>& blockedApps,
                                                       const std::vector<MacBlockedApp>& installedApps,
                                                       std::string_view executableSearchPath) {
    // Added first, the blocked applications win every key they share with another entry.
    for (const auto& app : blockedApps) {
        blockedIds_.insert(app.bundleIdentifier);
        addApp(app, executableSearchPath);
    }
    for (const auto& app : installedApps) addApp(app, executableSearchPath);
}

bool DesktopEntryProcessMatcher::isGenericProgram(std::string_view name) {
    if (isDynamicLoader(name)) return true;
    // Versioned names ("python3.11", "perl5.36") belong to their family.
    while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) || name.back() == '.'))
        name.remove_suffix(1);
    return std::ranges::find(genericPrograms, name) != genericPrograms.end();
}

platform::ProgramArguments DesktopEntryProcessMatcher::argumentsOfProgramAt(const std::filesystem::path& program) {
    const auto name = program.filename().string();
    if (isDynamicLoader(name)) return platform::ProgramArguments::nameAProgram;
    return isGenericProgram(name) ? platform::ProgramArguments::nameAFile : platform::ProgramArguments::ignored;
}

void DesktopEntryProcessMatcher::addApp(const MacBlockedApp& app, std::string_view executableSearchPath) {
    const auto& id = app.bundleIdentifier;
    ids_.insert(id);
    if (!app.launch) return;
    const auto& launch = *app.launch;
    const auto arguments = platform::desktopEntryExecArguments(launch.exec.value_or(""));
    const auto command = withoutEnv(arguments);
    if (!command.empty() && !addProgram(command.front(), id, executableSearchPath)) {
        // An entry's command runs in the folder its "Path" names, if any.
        if (const auto script = scriptArgument(command, launch.workingFolder.value_or("")))
            idByScript_.emplace(*script, id);
    }
    if (launch.tryExec && !launch.tryExec->empty()) addProgram(*launch.tryExec, id, executableSearchPath);
    if (launch.flatpak) addPreferring(idByFlatpak_, *launch.flatpak, id, *launch.flatpak);
    if (launch.snapInstanceName)
        addPreferring(idBySnap_, *launch.snapInstanceName, id,
                      *launch.snapInstanceName + '_' + *launch.snapInstanceName);
}

void DesktopEntryProcessMatcher::addPreferring(Index& index, const std::string& key, const std::string& id,
                                               const std::string& preferredId) const {
    const auto [found, added] = index.emplace(key, id);
    if (!added && id == preferredId && !blockedIds_.contains(found->second)) found->second = id;
}

bool DesktopEntryProcessMatcher::addProgram(std::string_view program, const std::string& id,
                                            std::string_view executableSearchPath) {
    const auto name = std::filesystem::path(program).filename().string();
    const auto path = programPath(program, executableSearchPath);
    if (isGenericProgram(name) || (path && isGenericProgram(path->filename().string()))) return false;
    idByProgramName_.emplace(name, id);
    idByCommand_.emplace(commandName(name), id);
    if (path) {
        idByProgram_.emplace(*path, id);
        // A script runs as its interpreter's first argument.
        idByScript_.emplace(*path, id);
        idByProgramName_.emplace(path->filename().string(), id);
        idByCommand_.emplace(commandName(path->filename().string()), id);
    }
    return true;
}

std::optional<std::string> DesktopEntryProcessMatcher::desktopId(const platform::RunningProcess& process) const {
    std::optional<std::string> found;
    for (const auto way :
         {&DesktopEntryProcessMatcher::controlGroupDesktopId, &DesktopEntryProcessMatcher::programDesktopId,
          &DesktopEntryProcessMatcher::flatpakDesktopId, &DesktopEntryProcessMatcher::snapDesktopId}) {
        auto id = (this->*way)(process);
        if (!id) continue;
        if (blockedIds_.contains(*id)) return id;
        if (!found) found = std::move(id);
        // Only a blocked application could still beat the first way's answer.
        if (blockedIds_.empty()) break;
    }
    return found;
}

std::optional<std::string> DesktopEntryProcessMatcher::controlGroupDesktopId(
    const platform::RunningProcess& process) const {
    return desktopIdOfControlGroup(process.controlGroup, ids_);
}

std::optional<std::string> DesktopEntryProcessMatcher::flatpakDesktopId(const platform::RunningProcess& process) const {
    const auto flatpak = process.flatpakApplication ? process.flatpakApplication
                                                    : flatpakApplicationOfControlGroup(process.controlGroup);
    if (!flatpak) return std::nullopt;
    if (auto id = lookup(idByFlatpak_, *flatpak)) return id;
    if (ids_.contains(*flatpak)) return flatpak;
    return std::nullopt;
}

std::optional<std::string> DesktopEntryProcessMatcher::programDesktopId(const platform::RunningProcess& process) const {
    std::filesystem::path program = process.executable;
    std::span<const std::string> arguments = process.arguments;
    // Where its program cannot be read, a process names it itself.
    const bool named = program.empty();
    if (named && !arguments.empty()) program = arguments.front();
    if (isDynamicLoader(program.filename().string())) {
        arguments = loadedProgram(arguments);
        if (arguments.empty()) return std::nullopt;
        program = arguments.front();
    }
    if (auto id = lookup(idByProgram_, program)) return id;
    // A path the process named may hold links; the link of its program never does.
    if (program != process.executable && program.is_absolute()) {
        if (const auto canonical = canonicalPath(program))
            if (auto id = lookup(idByProgram_, *canonical)) return id;
    }
    const auto name = program.filename().string();
    if (isGenericProgram(name)) {
        if (const auto script = scriptArgument(arguments, process.workingFolder))
            if (auto id = lookup(idByScript_, *script)) return id;
    } else if (!name.empty()) {
        if (auto id = lookup(idByProgramName_, name)) return id;
    }
    if (named && !process.command.empty() && !isGenericProgram(process.command))
        return lookup(idByCommand_, process.command);
    return std::nullopt;
}

std::vector<std::filesystem::path> DesktopEntryProcessMatcher::programFiles() const {
    std::vector<std::filesystem::path> files;
    for (const auto* index : {&idByProgram_, &idByScript_})
        for (const auto& [path, id] : *index) files.push_back(path);
    return files;
}

std::optional<std::string> DesktopEntryProcessMatcher::snapDesktopId(const platform::RunningProcess& process) const {
    const std::string_view controlGroup = process.controlGroup;
    auto unit = controlGroup.substr(controlGroup.rfind('/') + 1);
    if (!unit.starts_with("snap.")) return std::nullopt;
    unit.remove_prefix(5);
    const auto dot = unit.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto snap = unit.substr(0, dot);
    // "<app>-<uuid>.scope" or "<app>.service"; the application's own name may hold "-".
    const auto application = unit.substr(dot + 1, unit.find('.', dot + 1) - dot - 1);
    for (auto end = application.size(); end > 0 && end != std::string_view::npos;
         end = application.rfind('-', end - 1)) {
        auto id = std::string(snap) + '_' + std::string(application.substr(0, end));
        if (ids_.contains(id)) return id;
    }
    return lookup(idBySnap_, snap);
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
