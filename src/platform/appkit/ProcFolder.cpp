#include "platform/appkit/ProcFolder.h"

#include "platform/foundation/DesktopEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace tidewell::platform {
namespace {

// Enough for every file read here; a longer command line is cut, which
// leaves its first arguments, the ones that count.
constexpr std::size_t fileLimit = 64 * 1024;

// A kernel thread's flag in a "stat" file.
constexpr std::uint64_t kernelThreadFlag = 0x00200000;

// The "stat" fields read here, by their number.
constexpr int flagsField = 9;
constexpr int startTimeField = 22;
constexpr int exitSignalField = 38;
// Where the program's code, stack, arguments and environment were laid out:
// fields 26 to 28 and 48 to 51.
constexpr std::array<int, 7> layoutFields{26, 27, 28, 48, 49, 50, 51};
constexpr int stackField = 28;

constexpr std::string_view deletedMark = " (deleted)";

}  // namespace

std::optional<ProcessStat> ProcessStat::parse(std::string_view stat) {
    // The command name may hold spaces and parentheses; the fields after it do not.
    const auto nameStart = stat.find('(');
    const auto nameEnd = stat.rfind(')');
    if (nameStart == std::string_view::npos || nameEnd == std::string_view::npos || nameEnd < nameStart)
        return std::nullopt;
    std::string_view fields = stat.substr(nameEnd + 1);
    std::optional<ProcessStat> found;
    ProgramMark::Layout layout{};
    std::size_t laidOut = 0;
    // The kernel shows a stack of 0 where it hides the layout.
    bool hidden = false;
    std::uint64_t flags = 0;
    // The first field after the name is field 3.
    for (int index = 3; index <= layoutFields.back() && !(hidden && index > exitSignalField); ++index) {
        fields.remove_prefix(std::min(fields.find_first_not_of(' '), fields.size()));
        const auto field = fields.substr(0, fields.find_first_of(" \n"));
        if (field.empty()) break;
        fields.remove_prefix(field.size());
        if (index == exitSignalField) {
            if (found) found->thread = field == "-1";
            continue;
        }
        const bool isLayout = !hidden && laidOut < layout.size() && index == layoutFields[laidOut];
        if (index != flagsField && index != startTimeField && !isLayout) continue;
        const auto value = ProcFolder::number<std::uint64_t>(field);
        if (!value) return std::nullopt;
        if (index == flagsField) flags = *value;
        if (index == startTimeField)
            found = ProcessStat{std::string(stat.substr(nameStart + 1, nameEnd - nameStart - 1)), *value,
                                (flags & kernelThreadFlag) != 0, false, std::nullopt};
        if (!isLayout) continue;
        hidden = index == stackField && *value == 0;
        if (!hidden) layout[laidOut++] = *value;
    }
    if (found && laidOut == layout.size()) found->program = ProgramMark{found->command, layout};
    return found;
}

ProcFolder::ProcFolder(std::filesystem::path root) : root_(std::move(root)), listing_(::opendir(root_.c_str())) {
    if (listing_) folder_ = ::dirfd(listing_);
}

ProcFolder::~ProcFolder() {
    if (listing_) ::closedir(listing_);
}

std::optional<ProcFolder::Entry> ProcFolder::entryOf(pid_t pid) const {
    struct stat folder {};
    // The folder belongs to the process's effective user; its files belong to
    // root while the process is not dumpable.
    if (folder_ < 0 || ::fstatat(folder_, std::to_string(pid).c_str(), &folder, 0) != 0) return std::nullopt;
    return Entry{folder.st_uid, folder.st_ino};
}

std::optional<ProcessStat> ProcFolder::statOf(pid_t pid, std::string& text) const {
    return readFile(pid, "stat", Writer::kernel, text) ? ProcessStat::parse(text) : std::nullopt;
}

std::filesystem::path ProcFolder::executableOf(pid_t pid) const {
    char target[PATH_MAX];
    return std::string(programLink(pid, target));
}

std::filesystem::path ProcFolder::workingFolderOf(pid_t pid) const {
    char target[PATH_MAX];
    return std::string(processLink(pid, "cwd", target));
}

bool ProcFolder::runsProgramAt(pid_t pid, const std::filesystem::path& program) const {
    char target[PATH_MAX];
    return programLink(pid, target) == program.native();
}

std::string_view ProcFolder::processLink(pid_t pid, const char* name, std::span<char, PATH_MAX> target) const {
    auto linked = readLink(std::to_string(pid) + '/' + name, target);
    if (linked.ends_with(deletedMark)) linked.remove_suffix(deletedMark.size());
    return linked;
}

std::optional<std::string> ProcFolder::controlGroupOf(pid_t pid, std::string& text) const {
    if (!readFile(pid, "cgroup", Writer::kernel, text)) return std::nullopt;
    std::string_view rest(text);
    std::string_view unified;
    std::string_view legacy;
    while (!rest.empty()) {
        const auto line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(line.size() + 1, rest.size()));
        if (line.starts_with("0::")) unified = line.substr(3);
        if (const auto systemd = line.find(":name=systemd:"); systemd != std::string_view::npos)
            legacy = line.substr(systemd + 14);
    }
    return std::string(unified.empty() || unified == "/" ? legacy : unified);
}

std::optional<std::vector<std::string>> ProcFolder::argumentsOf(pid_t pid, std::string& text) const {
    if (!readFile(pid, "cmdline", Writer::kernel, text)) return std::nullopt;
    std::vector<std::string> arguments;
    std::string_view commandLine(text);
    while (!commandLine.empty()) {
        const auto argument = commandLine.substr(0, commandLine.find('\0'));
        arguments.emplace_back(argument);
        commandLine.remove_prefix(std::min(argument.size() + 1, commandLine.size()));
    }
    return arguments;
}

std::optional<std::string> ProcFolder::flatpakApplicationOf(pid_t pid, std::string& text) const {
    if (!readFile(pid, "root/.flatpak-info", Writer::process, text)) return std::nullopt;
    const auto info = DesktopEntry::parse(text, "Application");
    return info ? info->value("name") : std::nullopt;
}

std::optional<std::string> ProcFolder::link(const std::string& path) const {
    char target[PATH_MAX];
    const auto linked = readLink(path, target);
    if (linked.empty()) return std::nullopt;
    return std::string(linked);
}

std::string_view ProcFolder::readLink(const std::string& path, std::span<char, PATH_MAX> target) const {
    const auto length = folder_ < 0 ? -1 : ::readlinkat(folder_, path.c_str(), target.data(), target.size());
    return {target.data(), length > 0 ? static_cast<std::size_t>(length) : 0};
}

bool ProcFolder::readFile(pid_t pid, const char* name, Writer writer, std::string& text) const {
    return readFile(std::to_string(pid) + '/' + name, writer, text);
}

bool ProcFolder::readFile(const std::string& path, Writer writer, std::string& text) const {
    text.clear();
    if (folder_ < 0) return false;
    // Not blocking: a process's root may hold a pipe where a file is expected.
    const int file = ::openat(folder_, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0) return false;
    struct stat status {};
    bool readable = writer == Writer::kernel || (::fstat(file, &status) == 0 && S_ISREG(status.st_mode));
    char buffer[4096];
    while (readable && text.size() < fileLimit) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count < 0) readable = false;
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
        // The kernel hands out such a file's text whole when it fits, so a
        // short read is its end: no further call to find it.
        if (writer == Writer::kernel && static_cast<std::size_t>(count) < sizeof buffer) break;
    }
    ::close(file);
    return readable;
}

int ProcFolder::open(const std::string& path) const {
    return folder_ < 0 ? -1 : ::openat(folder_, path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool ProcFolder::readAgain(int file, std::string& text) {
    text.resize(256);
    const ssize_t count = file < 0 ? -1 : ::pread(file, text.data(), text.size(), 0);
    text.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return count > 0;
}

}  // namespace tidewell::platform
