#include "platform/appkit/LinuxProcessTable.h"

#include "platform/foundation/DesktopEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <csignal>
#include <string_view>

namespace tidewell::platform {
namespace {

// Enough for every file read here; a longer command line is cut, which
// leaves its first arguments, the ones that count.
constexpr std::size_t fileLimit = 64 * 1024;

// Debian 12's C library declares these without C linkage, so they are called directly.
int openProcess(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool sendTermination(int processDescriptor) {
    return ::syscall(SYS_pidfd_send_signal, processDescriptor, SIGTERM, nullptr, 0) == 0;
}

template <class Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<pid_t> processId(std::string_view name) {
    const auto pid = number<pid_t>(name);
    return pid && *pid > 0 ? pid : std::nullopt;
}

// A kernel thread's flag in a "stat" file.
constexpr std::uint64_t kernelThreadFlag = 0x00200000;

// The "stat" fields read here, by their number.
constexpr int flagsField = 9;
constexpr int startTimeField = 22;
// Where the program's code, stack, arguments and environment were laid out:
// fields 26 to 28 and 48 to 51.
constexpr std::array<int, 7> layoutFields{26, 27, 28, 48, 49, 50, 51};
constexpr int stackField = 28;

struct StatFields {
    std::uint64_t flags = 0;
    std::uint64_t startTime = 0;
    std::optional<LinuxProcessTable::ProgramMark> program;
};

// The fields above of a "stat" file. The program mark is left empty where
// the kernel hides the layout (it shows a stack of 0 for a process that is
// not dumpable) or shows too few fields.
std::optional<StatFields> statFieldsOf(std::string_view stat) {
    // The command name may hold spaces and parentheses; the fields after it do not.
    const auto nameStart = stat.find('(');
    const auto nameEnd = stat.rfind(')');
    if (nameStart == std::string_view::npos || nameEnd == std::string_view::npos || nameEnd < nameStart)
        return std::nullopt;
    std::string_view fields = stat.substr(nameEnd + 1);
    std::optional<StatFields> found;
    LinuxProcessTable::ProgramMark::Layout layout{};
    std::size_t laidOut = 0;
    std::uint64_t flags = 0;
    // The first field after the name is field 3.
    for (int index = 3; laidOut < layout.size(); ++index) {
        fields.remove_prefix(std::min(fields.find_first_not_of(' '), fields.size()));
        const auto field = fields.substr(0, fields.find_first_of(" \n"));
        if (field.empty()) break;
        fields.remove_prefix(field.size());
        const bool isLayout = index == layoutFields[laidOut];
        if (index != flagsField && index != startTimeField && !isLayout) continue;
        const auto value = number<std::uint64_t>(field);
        if (!value) return std::nullopt;
        if (index == flagsField) flags = *value;
        if (index == startTimeField) found = StatFields{flags, *value, {}};
        if (!isLayout) continue;
        if (index == stackField && *value == 0) break;
        layout[laidOut++] = *value;
    }
    if (found && laidOut == layout.size())
        found->program =
            LinuxProcessTable::ProgramMark{std::string(stat.substr(nameStart + 1, nameEnd - nameStart - 1)), layout};
    return found;
}

// The unified hierarchy's path, else the one systemd keeps on a legacy system.
std::string controlGroupOf(std::string_view text) {
    std::string_view unified;
    std::string_view legacy;
    while (!text.empty()) {
        const auto line = text.substr(0, text.find('\n'));
        text.remove_prefix(std::min(line.size() + 1, text.size()));
        if (line.starts_with("0::")) unified = line.substr(3);
        if (const auto systemd = line.find(":name=systemd:"); systemd != std::string_view::npos)
            legacy = line.substr(systemd + 14);
    }
    return std::string(unified.empty() || unified == "/" ? legacy : unified);
}

std::vector<std::string> argumentsOf(std::string_view commandLine) {
    std::vector<std::string> arguments;
    while (!commandLine.empty()) {
        const auto argument = commandLine.substr(0, commandLine.find('\0'));
        arguments.emplace_back(argument);
        commandLine.remove_prefix(std::min(argument.size() + 1, commandLine.size()));
    }
    return arguments;
}

}  // namespace

LinuxProcessTable::LinuxProcessTable(std::filesystem::path procFolder, LauncherTest isLauncher)
    : procFolder_(std::move(procFolder)),
      isLauncher_(std::move(isLauncher)),
      user_(::geteuid()),
      self_(::getpid()),
      listing_(::opendir(procFolder_.c_str())) {
    if (!listing_) return;
    folder_ = ::dirfd(listing_);
    std::string randomisation;
    if (readFile("sys/kernel/randomize_va_space", Writer::kernel, randomisation))
        trustsProgramMarks_ = !randomisation.starts_with('0');
    char self[32];
    const auto length = ::readlinkat(folder_, "self", self, sizeof self);
    if (length > 0 && std::string_view(self, static_cast<std::size_t>(length)) == std::to_string(self_))
        taskCount_ = ::openat(folder_, "loadavg", O_RDONLY | O_CLOEXEC);
}

LinuxProcessTable::~LinuxProcessTable() {
    if (taskCount_ >= 0) ::close(taskCount_);
    if (listing_) ::closedir(listing_);
}

const std::vector<std::shared_ptr<const RunningProcess>>& LinuxProcessTable::processes() {
    if (!listing_) return listed_;
    const bool checksPrograms = programChecksLeft_ > 0 || ++looksSinceSweep_ >= programSweepLooks;
    if (checksPrograms) looksSinceSweep_ = 0;
    programChecksLeft_ = std::max(programChecksLeft_ - 1, 0);
    // Asked before the listing, so that a task started during it shows at the next call.
    if (!tasksChanged() && !unsettled_) {
        if (!checksPrograms) return listed_;
        for (auto& process : listed_) {
            auto& known = known_.at(process->pid);
            checkProgram(process->pid, known);
            process = known.process;
        }
        std::erase(listed_, nullptr);
        return listed_;
    }
    listed_.clear();
    ++scan_;
    unsettled_ = false;
    ::rewinddir(listing_);
    while (const auto* entry = ::readdir(listing_)) {
        const auto pid = processId(entry->d_name);
        if (!pid) continue;
        auto [found, isNew] = known_.try_emplace(*pid);
        auto& known = found->second;
        if (isNew || known.entry != entry->d_ino || !known.settled) {
            const auto owner = ownerOf(*pid);
            std::optional<Identity> identity;
            if (owner && *owner == user_) identity = this->identity(*pid, *owner, text_);
            // Another user's process is told apart by its folder alone.
            else if (owner)
                identity.emplace().user = *owner;
            if (!identity) {
                known_.erase(found);
                continue;
            }
            const bool sameEntry = !isNew && known.entry == entry->d_ino;
            if (!isListed(*identity)) {
                known.process = nullptr;
            } else if (sameEntry && known.process && identity->program && identity->program == known.program) {
                readControlGroup(*pid, known);
            } else if (auto process = read(*pid, *identity);
                       !sameEntry || !known.process || *known.process != process) {
                // Unchanged, it stays the object the caller already knows.
                known.process = std::make_shared<const RunningProcess>(std::move(process));
            }
            // Taken before the files that describe the program were read, so
            // an exec during that read shows as a changed mark.
            known.program = std::move(identity->program);
            known.settled = sameEntry;
            known.entry = entry->d_ino;
            unsettled_ = unsettled_ || !known.settled;
        } else if (known.process && checksPrograms) {
            checkProgram(*pid, known);
        }
        known.scan = scan_;
        if (known.process) listed_.push_back(known.process);
    }
    std::erase_if(known_, [this](const auto& item) { return item.second.scan != scan_; });
    return listed_;
}

bool LinuxProcessTable::tasksChanged() {
    char text[128];
    const ssize_t count = taskCount_ < 0 ? -1 : ::pread(taskCount_, text, sizeof text, 0);
    const std::string_view line(text, count > 0 ? static_cast<std::size_t>(count) : 0);
    // "0.12 0.08 0.03 2/345 6789": after the slash, the count of every task
    // and the last id given. A task that ends lowers the count; one that
    // starts takes the next id.
    const auto slash = line.find('/');
    if (slash == std::string_view::npos) {
        tasks_.clear();
        return true;
    }
    const auto tasks = line.substr(slash + 1);
    if (tasks == tasks_) return false;
    tasks_.assign(tasks);
    return true;
}

bool LinuxProcessTable::readFile(pid_t pid, const char* name, Writer writer, std::string& text) const {
    return readFile(std::to_string(pid) + '/' + name, writer, text);
}

bool LinuxProcessTable::readFile(const std::string& path, Writer writer, std::string& text) const {
    text.clear();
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

std::optional<uid_t> LinuxProcessTable::ownerOf(pid_t pid) const {
    struct stat folder {};
    // The folder belongs to the process's effective user; its files belong to
    // root while the process is not dumpable.
    if (::fstatat(folder_, std::to_string(pid).c_str(), &folder, 0) != 0) return std::nullopt;
    return folder.st_uid;
}

std::optional<LinuxProcessTable::Identity> LinuxProcessTable::identity(pid_t pid, std::string& text) const {
    const auto owner = ownerOf(pid);
    return owner ? identity(pid, *owner, text) : std::nullopt;
}

std::optional<LinuxProcessTable::Identity> LinuxProcessTable::identity(pid_t pid, uid_t owner,
                                                                       std::string& text) const {
    const auto fields = readFile(pid, "stat", Writer::kernel, text) ? statFieldsOf(text) : std::nullopt;
    if (!fields) return std::nullopt;
    return Identity{owner, fields->startTime, (fields->flags & kernelThreadFlag) != 0,
                    trustsProgramMarks_ ? std::move(fields->program) : std::nullopt};
}

std::filesystem::path LinuxProcessTable::executableOf(pid_t pid) const {
    char target[PATH_MAX];
    const auto length = ::readlinkat(folder_, (std::to_string(pid) + "/exe").c_str(), target, sizeof target);
    return length > 0 ? std::filesystem::path(std::string(target, static_cast<std::size_t>(length)))
                      : std::filesystem::path();
}

RunningProcess LinuxProcessTable::read(pid_t pid, const Identity& identity) {
    RunningProcess process;
    process.pid = pid;
    process.user = identity.user;
    process.startTime = identity.startTime;
    process.executable = executableOf(pid);
    if (readFile(pid, "cgroup", Writer::kernel, text_)) process.controlGroup = controlGroupOf(text_);
    if (isLauncher(process.executable) && readFile(pid, "cmdline", Writer::kernel, text_))
        process.arguments = argumentsOf(text_);
    if (readFile(pid, "root/.flatpak-info", Writer::process, text_)) {
        const auto info = DesktopEntry::parse(text_, "Application");
        process.flatpakApplication = info ? info->value("name") : std::nullopt;
    }
    return process;
}

void LinuxProcessTable::readControlGroup(pid_t pid, Known& known) {
    if (!readFile(pid, "cgroup", Writer::kernel, text_)) return;
    auto group = controlGroupOf(text_);
    if (group == known.process->controlGroup) return;
    auto moved = *known.process;
    moved.controlGroup = std::move(group);
    known.process = std::make_shared<const RunningProcess>(std::move(moved));
}

void LinuxProcessTable::checkProgram(pid_t pid, Known& known) {
    if (!known.settled || !runsAnotherProgram(pid, known)) return;
    // Gone meanwhile: the next listing drops it. The new program may run as another user.
    const auto identity = this->identity(pid, text_);
    if (!identity || identity->startTime != known.process->startTime) return;
    known.process = isListed(*identity) ? std::make_shared<const RunningProcess>(read(pid, *identity)) : nullptr;
    known.program = identity->program;
    known.settled = false;
    unsettled_ = true;
}

bool LinuxProcessTable::runsAnotherProgram(pid_t pid, const Known& known) {
    const auto& process = *known.process;
    // Any other program shows as another link; a process gone shows none.
    if (!isLauncher(process.executable)) return executableOf(pid) != process.executable;
    // A launcher may exec itself again with other arguments.
    if (trustsProgramMarks_ && known.program) {
        const auto identity = this->identity(pid, user_, text_);
        return identity && identity->program != known.program;
    }
    if (executableOf(pid) != process.executable) return true;
    return readFile(pid, "cmdline", Writer::kernel, text_) && argumentsOf(text_) != process.arguments;
}

bool LinuxProcessTable::isRunning(const RunningProcess& process) const {
    std::string text;
    const auto current = identity(process.pid, text);
    return current && current->startTime == process.startTime;
}

bool LinuxProcessTable::terminate(const RunningProcess& process) {
    // A tree other than the machine's own names none of its processes.
    if (process.user != user_ || process.pid == self_ || procFolder_ != "/proc") return false;
    // Held open, the descriptor keeps naming this process even if it ends and
    // its id is given to another; what it names is checked once more first.
    const int descriptor = openProcess(process.pid);
    if (descriptor < 0) return false;
    std::string text;
    const auto current = identity(process.pid, text);
    const bool sent =
        current && current->startTime == process.startTime && current->user == user_ && sendTermination(descriptor);
    ::close(descriptor);
    return sent;
}

}  // namespace tidewell::platform
