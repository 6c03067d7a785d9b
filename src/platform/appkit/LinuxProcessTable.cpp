#include "platform/appkit/LinuxProcessTable.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string_view>

namespace tidewell::platform {
namespace {

// Debian 12's C library declares these without C linkage, so they are called directly.
int openProcess(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool sendTermination(int processDescriptor) {
    return ::syscall(SYS_pidfd_send_signal, processDescriptor, SIGTERM, nullptr, 0) == 0;
}

}  // namespace

std::optional<std::uint64_t> LinuxProcessTable::startTime(pid_t pid) const {
    std::ifstream file(procFolder_ / std::to_string(pid) / "stat");
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    // The command name may hold spaces and parentheses; the fields after it do not.
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    // Field 22 of the file; the first after the name is field 3.
    for (int index = 3; index <= 22; ++index) {
        if (!(fields >> field)) return std::nullopt;
    }
    std::uint64_t ticks = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), ticks);
    if (error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
    return ticks;
}

// The unified hierarchy's path, else the one systemd keeps on a legacy system.
std::string LinuxProcessTable::controlGroup(pid_t pid) const {
    std::ifstream file(procFolder_ / std::to_string(pid) / "cgroup");
    std::string unified;
    std::string legacy;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("0::")) unified = line.substr(3);
        if (line.find(":name=systemd:") != std::string::npos) legacy = line.substr(line.find(":/") + 1);
    }
    return unified.empty() || unified == "/" ? legacy : unified;
}

namespace {

std::optional<pid_t> processId(std::string_view name) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc{} || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace

std::vector<RunningProcess> LinuxProcessTable::processes() const {
    std::vector<RunningProcess> processes;
    std::error_code error;
    for (auto entry = std::filesystem::directory_iterator(procFolder_, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const auto pid = processId(entry->path().filename().string());
        if (!pid) continue;
        if (auto process = read(*pid)) processes.push_back(std::move(*process));
    }
    return processes;
}

std::optional<RunningProcess> LinuxProcessTable::read(pid_t pid) const {
    const auto folder = procFolder_ / std::to_string(pid);
    struct stat status {};
    // The folder belongs to the process's effective user.
    if (::stat(folder.c_str(), &status) != 0) return std::nullopt;
    const auto started = startTime(pid);
    if (!started) return std::nullopt;
    std::error_code unreadable;
    auto executable = std::filesystem::read_symlink(folder / "exe", unreadable);
    return RunningProcess{pid, status.st_uid, *started, unreadable ? std::filesystem::path{} : std::move(executable),
                          controlGroup(pid)};
}

bool LinuxProcessTable::isRunning(const RunningProcess& process) const {
    return startTime(process.pid) == process.startTime;
}

bool LinuxProcessTable::terminate(const RunningProcess& process) {
    if (process.user != currentUser() || process.pid == currentProcess()) return false;
    // Held open, the descriptor keeps naming this process even if it ends and
    // its id is given to another; what it names is checked once more first.
    const int descriptor = openProcess(process.pid);
    if (descriptor < 0) return false;
    const auto current = read(process.pid);
    const bool sent = current && current->startTime == process.startTime && current->user == currentUser() &&
                      sendTermination(descriptor);
    ::close(descriptor);
    return sent;
}

uid_t LinuxProcessTable::currentUser() const {
    return ::geteuid();
}

pid_t LinuxProcessTable::currentProcess() const {
    return ::getpid();
}

}  // namespace tidewell::platform
