#include "platform/appkit/LinuxProcessTable.h"

#include "platform/foundation/DesktopEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Field 22 of a "stat" file.
std::optional<std::uint64_t> startTimeOfStat(std::string_view stat) {
    // The command name may hold spaces and parentheses; the fields after it do not.
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    std::string_view fields = stat.substr(nameEnd + 1);
    // The first field after the name is field 3.
    for (int index = 3;; ++index) {
        fields.remove_prefix(std::min(fields.find_first_not_of(' '), fields.size()));
        const auto field = fields.substr(0, fields.find_first_of(" \n"));
        if (field.empty()) return std::nullopt;
        if (index == 22) return number<std::uint64_t>(field);
        fields.remove_prefix(field.size());
    }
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

LinuxProcessTable::LinuxProcessTable(std::filesystem::path procFolder)
    : procFolder_(std::move(procFolder)),
      user_(::geteuid()),
      self_(::getpid()),
      listing_(::opendir(procFolder_.c_str())) {
    if (listing_) folder_ = ::dirfd(listing_);
}

LinuxProcessTable::~LinuxProcessTable() {
    if (listing_) ::closedir(listing_);
}

std::vector<std::shared_ptr<const RunningProcess>> LinuxProcessTable::processes() {
    std::vector<std::shared_ptr<const RunningProcess>> processes;
    if (!listing_) return processes;
    processes.reserve(known_.size());
    ++scan_;
    ::rewinddir(listing_);
    while (const auto* entry = ::readdir(listing_)) {
        const auto pid = processId(entry->d_name);
        if (!pid) continue;
        auto [found, isNew] = known_.try_emplace(*pid);
        auto& known = found->second;
        if (isNew || known.entry != entry->d_ino || !known.settled) {
            auto process = read(*pid);
            if (!process) {
                known_.erase(found);
                continue;
            }
            const bool sameEntry = !isNew && known.entry == entry->d_ino;
            // Unchanged, it stays the object the caller already knows.
            if (!sameEntry || *known.process != *process)
                known.process = std::make_shared<const RunningProcess>(std::move(*process));
            known.settled = sameEntry;
            known.entry = entry->d_ino;
        }
        known.scan = scan_;
        processes.push_back(known.process);
    }
    std::erase_if(known_, [this](const auto& item) { return item.second.scan != scan_; });
    return processes;
}

std::optional<std::string> LinuxProcessTable::readFile(pid_t pid, const char* name) const {
    const auto path = std::to_string(pid) + '/' + name;
    // Not blocking: a process's root may hold a pipe where a file is expected.
    const int file = ::openat(folder_, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> text;
    if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode)) {
        text.emplace();
        char buffer[4096];
        ssize_t count = 0;
        while (text->size() < fileLimit && (count = ::read(file, buffer, sizeof buffer)) > 0)
            text->append(buffer, static_cast<std::size_t>(count));
        if (count < 0) text.reset();
    }
    ::close(file);
    return text;
}

std::optional<LinuxProcessTable::Owner> LinuxProcessTable::owner(pid_t pid) const {
    struct stat status {};
    // The folder belongs to the process's effective user.
    if (::fstatat(folder_, std::to_string(pid).c_str(), &status, 0) != 0) return std::nullopt;
    const auto stat = readFile(pid, "stat");
    const auto started = stat ? startTimeOfStat(*stat) : std::nullopt;
    if (!started) return std::nullopt;
    return Owner{status.st_uid, *started};
}

std::optional<RunningProcess> LinuxProcessTable::read(pid_t pid) const {
    const auto owned = owner(pid);
    if (!owned) return std::nullopt;
    RunningProcess process;
    process.pid = pid;
    process.user = owned->user;
    process.startTime = owned->startTime;
    char target[PATH_MAX];
    const auto length = ::readlinkat(folder_, (std::to_string(pid) + "/exe").c_str(), target, sizeof target);
    if (length > 0) process.executable = std::string(target, static_cast<std::size_t>(length));
    if (const auto text = readFile(pid, "cgroup")) process.controlGroup = controlGroupOf(*text);
    if (const auto text = readFile(pid, "cmdline")) process.arguments = argumentsOf(*text);
    if (const auto text = readFile(pid, "root/.flatpak-info")) {
        const auto info = DesktopEntry::parse(*text, "Application");
        process.flatpakApplication = info ? info->value("name") : std::nullopt;
    }
    return process;
}

bool LinuxProcessTable::isRunning(const RunningProcess& process) const {
    const auto current = owner(process.pid);
    return current && current->startTime == process.startTime;
}

bool LinuxProcessTable::terminate(const RunningProcess& process) {
    // A tree other than the machine's own names none of its processes.
    if (process.user != user_ || process.pid == self_ || procFolder_ != "/proc") return false;
    // Held open, the descriptor keeps naming this process even if it ends and
    // its id is given to another; what it names is checked once more first.
    const int descriptor = openProcess(process.pid);
    if (descriptor < 0) return false;
    const auto current = owner(process.pid);
    const bool sent =
        current && current->startTime == process.startTime && current->user == user_ && sendTermination(descriptor);
    ::close(descriptor);
    return sent;
}

}  // namespace tidewell::platform
