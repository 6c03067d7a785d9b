#include "platform/appkit/LinuxProcessTable.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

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

LinuxProcessTable::LinuxProcessTable(std::filesystem::path procFolder, LauncherTest isLauncher)
    : folder_(std::move(procFolder)),
      tasks_(folder_),
      isLauncher_(std::move(isLauncher)),
      user_(::geteuid()),
      self_(::getpid()) {
    std::string randomisation;
    if (folder_.readFile("sys/kernel/randomize_va_space", ProcFolder::Writer::kernel, randomisation))
        trustsProgramMarks_ = !randomisation.starts_with('0');
}

const std::vector<std::shared_ptr<const RunningProcess>>& LinuxProcessTable::processes() {
    if (!folder_.isOpen()) return listed_;
    ++looks_;
    const bool checksPrograms = programChecksLeft_ > 0 || ++looksSinceSweep_ >= programSweepLooks;
    if (checksPrograms) looksSinceSweep_ = 0;
    programChecksLeft_ = std::max(programChecksLeft_ - 1, 0);
    // Counted before the listing, so that a task started during it shows at the next call.
    const auto change = tasks_.look();
    if (change == TaskCounter::Change::none && unsettled_.empty()) {
        if (!checksPrograms) return listed_;
        for (auto& process : listed_) {
            auto& known = known_.at(process->pid);
            checkProgram(process->pid, known);
            process = known.process;
        }
        std::erase(listed_, nullptr);
        return listed_;
    }
    if (change == TaskCounter::Change::unknown || !followNewTasks(checksPrograms)) listAll(checksPrograms);
    return listed_;
}

void LinuxProcessTable::listAll(bool checksPrograms) {
    listed_.clear();
    ++scan_;
    unsettled_.clear();
    recent_.clear();
    folder_.list([&](pid_t pid, ino_t entry) {
        if (auto* known = visit(pid, entry, checksPrograms)) addToList(*known, listed_);
    });
    std::erase_if(known_, [this](const auto& item) { return item.second.scan != scan_; });
}

void LinuxProcessTable::addToList(Known& known, std::vector<std::shared_ptr<const RunningProcess>>& listed) const {
    if (!known.process || known.listedAt == scan_) return;
    known.listedAt = scan_;
    listed.push_back(known.process);
}

LinuxProcessTable::Known* LinuxProcessTable::visit(pid_t pid, ino_t entry, bool checksPrograms) {
    auto [found, isNew] = known_.try_emplace(pid);
    auto& known = found->second;
    if (isNew || known.entry != entry || !known.settled) {
        const auto folder = folder_.entryOf(pid);
        std::optional<Identity> identity;
        if (folder && folder->owner == user_) identity = this->identity(pid, folder->owner, text_);
        // Another user's process is told apart by its folder alone.
        else if (folder)
            identity.emplace().user = folder->owner;
        if (!identity) {
            known_.erase(found);
            return nullptr;
        }
        const bool sameEntry = !isNew && known.entry == entry;
        if (!sameEntry) known.firstLook = looks_;
        if (!isListed(*identity)) {
            known.process = nullptr;
        } else if (sameEntry && known.process && identity->stat.program && identity->stat.program == known.program) {
            readControlGroup(pid, known);
        } else if (auto process = read(pid, *identity); !sameEntry || !known.process || *known.process != process) {
            // Unchanged, it stays the object the caller already knows.
            known.process = std::make_shared<const RunningProcess>(std::move(process));
        }
        // Taken before the files that describe the program were read, so
        // an exec during that read shows as a changed mark.
        known.program = std::move(identity->stat.program);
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
    unsettled_.push_back(pid);
    recent_.emplace_back(scan_, pid);
}

bool LinuxProcessTable::followNewTasks(bool checksPrograms) {
    // What the previous look found after it read the count, under an id given
    // since, the count did not hold yet.
    const auto countedBefore = [this](pid_t pid, const Known& known) {
        return pid < tasks_.firstNewId() || known.firstLook + 1 < looks_;
    };
    std::uint64_t startedTasks = 0;
    std::vector<std::pair<pid_t, ino_t>> started;
    for (pid_t pid = tasks_.firstNewId(); pid <= tasks_.lastNewId(); ++pid) {
        const auto folder = folder_.entryOf(pid);
        if (!folder) continue;
        // A process that outlived a turn of the ids holds one on the way.
        if (const auto known = known_.find(pid);
            known != known_.end() && known->second.entry == folder->entry && countedBefore(pid, known->second))
            continue;
        ++startedTasks;
        // A thread has a folder too, though the listing leaves it out.
        if (folder_.leadsItsGroup(pid, text_)) started.emplace_back(pid, folder->entry);
    }
    std::erase_if(recent_, [this](const auto& item) { return item.first + recentLooks <= scan_; });
    // A full listing makes every process recent; the count then tells whether any but the newest ended.
    if (recent_.size() > recentLimit) recent_.erase(recent_.begin(), recent_.end() - recentLimit);
    std::vector<pid_t> ended;
    std::uint64_t endedTasks = 0;
    for (const auto& [scan, pid] : recent_) {
        const auto known = known_.find(pid);
        if (known == known_.end() || std::ranges::find(ended, pid) != ended.end()) continue;
        if (const auto folder = folder_.entryOf(pid); folder && folder->entry == known->second.entry) continue;
        ended.push_back(pid);
        if (countedBefore(pid, known->second)) ++endedTasks;
    }
    if (!tasks_.accountsFor(startedTasks, endedTasks)) return false;
    ++scan_;
    for (const pid_t pid : ended) known_.erase(pid);
    // Those not listed before, another user's, may be this user's now.
    std::vector<pid_t> unlisted;
    const auto unsettled = std::exchange(unsettled_, {});
    for (const pid_t pid : unsettled) {
        const auto known = known_.find(pid);
        if (known == known_.end() || known->second.settled) continue;
        if (!known->second.process) unlisted.push_back(pid);
        visit(pid, known->second.entry, false);
    }
    for (const auto& [pid, entry] : started) visit(pid, entry, false);
    std::vector<std::shared_ptr<const RunningProcess>> listed;
    listed.reserve(listed_.size() + started.size());
    const auto keep = [&](pid_t pid) {
        const auto known = known_.find(pid);
        if (known == known_.end() || !known->second.process) return;
        if (checksPrograms && known->second.listedAt != scan_) checkProgram(pid, known->second);
        addToList(known->second, listed);
    };
    for (const auto& process : listed_) keep(process->pid);
    for (const pid_t pid : unlisted) keep(pid);
    for (const auto& [pid, entry] : started) keep(pid);
    listed_ = std::move(listed);
    return true;
}

std::optional<LinuxProcessTable::Identity> LinuxProcessTable::identity(pid_t pid, std::string& text) const {
    const auto folder = folder_.entryOf(pid);
    return folder ? identity(pid, folder->owner, text) : std::nullopt;
}

std::optional<LinuxProcessTable::Identity> LinuxProcessTable::identity(pid_t pid, uid_t owner,
                                                                       std::string& text) const {
    auto stat = folder_.statOf(pid, text);
    if (!stat) return std::nullopt;
    if (!trustsProgramMarks_) stat->program.reset();
    return Identity{owner, std::move(*stat)};
}

RunningProcess LinuxProcessTable::read(pid_t pid, const Identity& identity) {
    RunningProcess process;
    process.pid = pid;
    process.user = identity.user;
    process.startTime = identity.stat.startTime;
    process.command = identity.stat.command;
    process.executable = folder_.executableOf(pid);
    process.controlGroup = folder_.controlGroupOf(pid, text_).value_or("");
    if (isLauncher(process.executable))
        process.arguments = folder_.argumentsOf(pid, text_).value_or(std::vector<std::string>{});
    process.flatpakApplication = folder_.flatpakApplicationOf(pid, text_);
    return process;
}

void LinuxProcessTable::readControlGroup(pid_t pid, Known& known) {
    auto group = folder_.controlGroupOf(pid, text_);
    if (!group || *group == known.process->controlGroup) return;
    auto moved = *known.process;
    moved.controlGroup = std::move(*group);
    known.process = std::make_shared<const RunningProcess>(std::move(moved));
}

void LinuxProcessTable::checkProgram(pid_t pid, Known& known) {
    if (!known.settled || !runsAnotherProgram(pid, known)) return;
    // Gone meanwhile: the next listing drops it. The new program may run as another user.
    const auto identity = this->identity(pid, text_);
    if (!identity || identity->stat.startTime != known.process->startTime) return;
    known.process = isListed(*identity) ? std::make_shared<const RunningProcess>(read(pid, *identity)) : nullptr;
    known.program = identity->stat.program;
    known.settled = false;
    unsettle(pid);
}

bool LinuxProcessTable::runsAnotherProgram(pid_t pid, const Known& known) {
    const auto& process = *known.process;
    // Any other program shows as another link; a process gone shows none.
    if (!isLauncher(process.executable)) return folder_.executableOf(pid) != process.executable;
    // A launcher may exec itself again with other arguments.
    if (trustsProgramMarks_ && known.program) {
        const auto identity = this->identity(pid, user_, text_);
        return identity && identity->stat.program != known.program;
    }
    if (folder_.executableOf(pid) != process.executable) return true;
    // Where the link cannot be read, the kernel's name for the program tells another.
    if (process.executable.empty()) {
        const auto stat = folder_.statOf(pid, text_);
        if (stat && stat->command != process.command) return true;
    }
    const auto arguments = folder_.argumentsOf(pid, text_);
    return arguments && *arguments != process.arguments;
}

bool LinuxProcessTable::isRunning(const RunningProcess& process) const {
    std::string text;
    const auto current = identity(process.pid, text);
    return current && current->stat.startTime == process.startTime;
}

bool LinuxProcessTable::terminate(const RunningProcess& process) {
    // A tree other than the machine's own names none of its processes.
    if (process.user != user_ || process.pid == self_ || folder_.root() != "/proc") return false;
    // Held open, the descriptor keeps naming this process even if it ends and
    // its id is given to another; what it names is checked once more first.
    const int descriptor = openProcess(process.pid);
    if (descriptor < 0) return false;
    std::string text;
    const auto current = identity(process.pid, text);
    const bool sent = current && current->stat.startTime == process.startTime && current->user == user_ &&
                      sendTermination(descriptor);
    ::close(descriptor);
    return sent;
}

}  // namespace tidewell::platform
