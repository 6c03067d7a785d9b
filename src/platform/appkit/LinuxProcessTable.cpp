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
    if (followNewTasks(checksPrograms)) return listed_;
    listed_.clear();
    ++scan_;
    unsettled_ = false;
    recent_.clear();
    ::rewinddir(listing_);
    while (const auto* entry = ::readdir(listing_)) {
        const auto pid = processId(entry->d_name);
        if (!pid) continue;
        const auto* known = visit(*pid, entry->d_ino, checksPrograms);
        if (known && known->process) listed_.push_back(known->process);
    }
    std::erase_if(known_, [this](const auto& item) { return item.second.scan != scan_; });
    return listed_;
}

const LinuxProcessTable::Known* LinuxProcessTable::visit(pid_t pid, ino_t entry, bool checksPrograms) {
    auto [found, isNew] = known_.try_emplace(pid);
    auto& known = found->second;
    if (isNew || known.entry != entry || !known.settled) {
        const auto owner = ownerOf(pid);
        std::optional<Identity> identity;
        if (owner && *owner == user_) identity = this->identity(pid, *owner, text_);
        // Another user's process is told apart by its folder alone.
        else if (owner)
            identity.emplace().user = *owner;
        if (!identity) {
            known_.erase(found);
            return nullptr;
        }
        const bool sameEntry = !isNew && known.entry == entry;
        if (!isListed(*identity)) {
            known.process = nullptr;
        } else if (sameEntry && known.process && identity->program && identity->program == known.program) {
            readControlGroup(pid, known);
        } else if (auto process = read(pid, *identity); !sameEntry || !known.process || *known.process != process) {
            // Unchanged, it stays the object the caller already knows.
            known.process = std::make_shared<const RunningProcess>(std::move(process));
        }
        // Taken before the files that describe the program were read, so
        // an exec during that read shows as a changed mark.
        known.program = std::move(identity->program);
        known.settled = sameEntry;
        known.entry = entry;
        if (!known.settled) unsettle(pid);
    } else if (known.process && checksPrograms) {
        checkProgram(pid, known);
    }
    known.scan = scan_;
    return &known;
}

void LinuxProcessTable::unsettle(pid_t pid) {
    unsettled_ = true;
    recent_.emplace_back(scan_, pid);
}

bool LinuxProcessTable::followNewTasks(bool checksPrograms) {
    if (!previousTasks_ || !tasks_ || tasks_->last < previousTasks_->last ||
        tasks_->last - previousTasks_->last > probedIdLimit)
        return false;
    // Every task counted before, less those found gone, and every id given
    // since that still names a task must make the count now: else a task
    // the table never saw ended, and only a listing finds which.
    auto count = static_cast<std::int64_t>(previousTasks_->count);
    std::vector<std::pair<pid_t, ino_t>> started;
    struct stat folder {};
    for (pid_t pid = previousTasks_->last + 1; pid <= tasks_->last; ++pid) {
        if (::fstatat(folder_, std::to_string(pid).c_str(), &folder, 0) != 0) continue;
        ++count;
        // A thread has a folder too, though the listing leaves it out.
        if (leadsItsGroup(pid)) started.emplace_back(pid, folder.st_ino);
    }
    std::erase_if(recent_, [this](const auto& item) { return item.first + recentLooks <= scan_; });
    std::vector<pid_t> ended;
    for (const auto& [scan, pid] : recent_) {
        const auto known = known_.find(pid);
        if (known == known_.end() || std::ranges::find(ended, pid) != ended.end()) continue;
        if (::fstatat(folder_, std::to_string(pid).c_str(), &folder, 0) == 0 && folder.st_ino == known->second.entry)
            continue;
        ended.push_back(pid);
        --count;
    }
    if (count != static_cast<std::int64_t>(tasks_->count)) return false;
    ++scan_;
    for (const pid_t pid : ended) known_.erase(pid);
    // Those not listed before, another user's, may be this user's now.
    std::vector<pid_t> unlisted;
    std::vector<pid_t> unsettled;
    for (const auto& [pid, known] : known_) {
        if (known.settled) continue;
        unsettled.push_back(pid);
        if (!known.process) unlisted.push_back(pid);
    }
    unsettled_ = false;
    for (const pid_t pid : unsettled) visit(pid, known_.at(pid).entry, false);
    for (const auto& [pid, entry] : started) visit(pid, entry, false);
    std::vector<std::shared_ptr<const RunningProcess>> listed;
    listed.reserve(listed_.size() + started.size());
    const auto keep = [&](pid_t pid) {
        const auto known = known_.find(pid);
        if (known == known_.end() || !known->second.process) return;
        if (checksPrograms) checkProgram(pid, known->second);
        if (known->second.process) listed.push_back(known->second.process);
    };
    for (const auto& process : listed_) keep(process->pid);
    for (const pid_t pid : unlisted) keep(pid);
    for (const auto& [pid, entry] : started) keep(pid);
    listed_ = std::move(listed);
    return true;
}

bool LinuxProcessTable::leadsItsGroup(pid_t pid) {
    if (!readFile(pid, "status", Writer::kernel, text_)) return false;
    const auto at = text_.find("\nTgid:");
    if (at == std::string::npos) return false;
    std::string_view rest(text_);
    rest.remove_prefix(at + 6);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    return number<pid_t>(rest.substr(0, rest.find('\n'))) == pid;
}

bool LinuxProcessTable::tasksChanged() {
    char text[128];
    const ssize_t count = taskCount_ < 0 ? -1 : ::pread(taskCount_, text, sizeof text, 0);
    std::string_view line(text, count > 0 ? static_cast<std::size_t>(count) : 0);
    // "0.12 0.08 0.03 2/345 6789": after the slash, the count of every task
    // and the last id given. A task that ends lowers the count; one that
    // starts takes the next id.
    previousTasks_ = tasks_;
    tasks_.reset();
    const auto slash = line.find('/');
    if (slash == std::string_view::npos) return true;
    line.remove_prefix(slash + 1);
    const auto space = line.find(' ');
    const auto total = number<std::uint64_t>(line.substr(0, space));
    const auto last = space == std::string_view::npos
                          ? std::nullopt
                          : number<pid_t>(line.substr(space + 1, line.find('\n') - space - 1));
    if (!total || !last) return true;
    tasks_ = TaskCount{*total, *last};
    return tasks_ != previousTasks_;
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
    unsettle(pid);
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
