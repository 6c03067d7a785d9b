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

LinuxProcessTable::LinuxProcessTable(std::filesystem::path procFolder, ArgumentsTest argumentsOf)
    : folder_(std::move(procFolder)),
      tasks_(folder_),
      argumentsOf_(std::move(argumentsOf)),
      user_(::geteuid()),
      self_(::getpid()) {
    std::string randomisation;
    if (folder_.readFile("sys/kernel/randomize_va_space", ProcFolder::Writer::kernel, randomisation))
        trustsProgramMarks_ = !randomisation.starts_with('0');
}

const std::vector<std::shared_ptr<const RunningProcess>>& LinuxProcessTable::processes() {
    if (!folder_.isOpen()) return listed_;
    ++looks_;
    // An asked check does all a sweep does, and starts the sweep's count again.
    const bool asked = programChecksLeft_ > 0;
    const bool sweeps = ++looksSinceSweep_ >= programSweepLooks;
    if (asked || sweeps) looksSinceSweep_ = 0;
    const auto check = asked ? ProgramCheck::asked : sweeps ? ProgramCheck::sweep : ProgramCheck::none;
    programChecksLeft_ = std::max(programChecksLeft_ - 1, 0);
    // Counted before the listing, so that a task started during it shows at the next call.
    const auto change = tasks_.look();
    if (change == TaskCounter::Change::none && unsettled_.empty()) {
        if (check == ProgramCheck::none) return listed_;
        ++scan_;
        checkListedPrograms(check);
        return listed_;
    }
    if (change == TaskCounter::Change::unknown || !followNewTasks(check)) listAll(check);
    return listed_;
}

void LinuxProcessTable::listAll(ProgramCheck check) {
    ++scan_;
    unsettled_.clear();
    recent_.clear();
    folder_.list([&](pid_t pid, ino_t entry) { visit(pid, entry, check); });
    std::erase_if(known_, [this](const auto& item) { return item.second.scan != scan_; });
    // Each process once, however often the listing showed it.
    listed_.clear();
    for (const auto& [pid, known] : known_)
        if (known.process) listed_.push_back(known.process);
    std::ranges::sort(listed_, {}, &RunningProcess::pid);
}

void LinuxProcessTable::relist(pid_t pid) {
    const auto known = known_.find(pid);
    const auto& process = known == known_.end() ? nullptr : known->second.process;
    const auto at = std::ranges::lower_bound(listed_, pid, {}, &RunningProcess::pid);
    const bool listed = at != listed_.end() && (*at)->pid == pid;
    if (!process) {
        if (listed) listed_.erase(at);
    } else if (listed) {
        *at = process;
    } else {
        listed_.insert(at, process);
    }
}

void LinuxProcessTable::checkListedPrograms(ProgramCheck check) {
    std::vector<pid_t> changed;
    for (auto& [pid, known] : known_) {
        if (!known.process || known.scan == scan_) continue;
        const auto before = known.process;
        checkProgram(pid, known, check);
        if (known.process != before) changed.push_back(pid);
    }
    for (const pid_t pid : changed) relist(pid);
}

void LinuxProcessTable::visit(pid_t pid, ino_t entry, ProgramCheck check, std::optional<Identity> found) {
    auto [item, isNew] = known_.try_emplace(pid);
    auto& known = item->second;
    if (isNew || known.entry != entry || !known.settled) {
        std::optional<Identity> identity = std::move(found);
        if (!identity) {
            const auto folder = folder_.entryOf(pid);
            if (folder && folder->owner == user_) identity = this->identity(pid, folder->owner, text_);
            // Another user's process is told apart by its folder alone.
            else if (folder)
                identity.emplace().user = folder->owner;
        }
        if (!identity) {
            known_.erase(item);
            return;
        }
        const bool sameEntry = !isNew && known.entry == entry;
        if (!sameEntry) known.firstLook = looks_;
        if (!isListed(*identity)) {
            known.process = nullptr;
        } else if (sameEntry && known.process && identity->stat.program && identity->stat.program == known.program) {
            readControlGroup(pid, known);
        } else if (auto process = read(pid, *identity); !sameEntry || !known.process || *known.process != process) {
            // Unchanged, it stays the object the caller already knows.
            hold(known, std::move(process));
        }
        // Taken before the files that describe the program were read, so
        // an exec during that read shows as a changed mark.
        known.program = std::move(identity->stat.program);
        known.settled = sameEntry;
        known.entry = entry;
        if (!known.settled) unsettle(pid);
    } else if (known.process && check != ProgramCheck::none) {
        checkProgram(pid, known, check);
    }
    known.scan = scan_;
}

void LinuxProcessTable::unsettle(pid_t pid) {
    unsettled_.push_back(pid);
    recent_.emplace_back(scan_, pid);
}

bool LinuxProcessTable::followNewTasks(ProgramCheck check) {
    const pid_t firstNew = tasks_.firstNewId();
    const pid_t lastNew = tasks_.lastNewId();
    // What the previous look found after it read the count, under an id given
    // since, the count did not hold yet.
    const auto countedBefore = [&](pid_t pid, const Known& known) {
        return pid < firstNew || known.firstLook + 1 < looks_;
    };
    std::uint64_t startedTasks = 0;
    std::uint64_t endedTasks = 0;
    std::vector<pid_t> ended;
    std::vector<std::pair<pid_t, ProcFolder::Entry>> started;
    for (pid_t pid = firstNew; pid <= lastNew; ++pid) {
        const auto folder = folder_.entryOf(pid);
        const auto known = known_.find(pid);
        // Gone: a process the previous look found under a new id ends uncounted.
        if (!folder) {
            if (known == known_.end()) continue;
            ended.push_back(pid);
            if (countedBefore(pid, known->second)) ++endedTasks;
            continue;
        }
        if (known != known_.end()) {
            const bool counted = countedBefore(pid, known->second);
            // A process that outlived a turn of the ids holds one on the way.
            if (known->second.entry == folder->entry && counted) continue;
            // Else one the previous look found ended, and a later one has its id.
            if (known->second.entry != folder->entry) {
                ended.push_back(pid);
                if (counted) ++endedTasks;
            }
        }
        ++startedTasks;
        started.emplace_back(pid, *folder);
    }
    // Only the folders are looked up before the count is made: a look that
    // must list the tree anyway reads none of the new processes.
    const auto endedCount = tasks_.endedGiven(startedTasks);
    if (!endedCount || endedTasks > *endedCount) return false;
    std::erase_if(recent_, [this](const auto& item) { return item.first + recentLooks <= scan_; });
    // A full listing makes every process recent; the count then tells whether any but the newest ended.
    if (recent_.size() > recentLimit) recent_.erase(recent_.begin(), recent_.end() - recentLimit);
    // The newest first, as the likeliest to have ended; only until the count is made.
    for (auto item = recent_.rbegin(); item != recent_.rend() && endedTasks < *endedCount; ++item) {
        const pid_t pid = item->second;
        const auto known = known_.find(pid);
        if ((pid >= firstNew && pid <= lastNew) || known == known_.end() ||
            std::ranges::find(ended, pid) != ended.end())
            continue;
        if (const auto folder = folder_.entryOf(pid); folder && folder->entry == known->second.entry) continue;
        ended.push_back(pid);
        ++endedTasks;
    }
    if (endedTasks != *endedCount) return false;
    ++scan_;
    for (const pid_t pid : ended) {
        known_.erase(pid);
        relist(pid);
    }
    // Those not listed before, another user's, may be this user's now.
    const auto unsettled = std::exchange(unsettled_, {});
    for (const pid_t pid : unsettled) {
        const auto known = known_.find(pid);
        if (known == known_.end() || known->second.settled) continue;
        visit(pid, known->second.entry, ProgramCheck::none);
        relist(pid);
    }
    for (const auto& [pid, folder] : started) {
        // Its "stat" tells a thread, which has a folder too though the listing
        // leaves it out; another user's process is told apart by its folder alone.
        std::optional<Identity> identity;
        if (folder.owner == user_) {
            identity = this->identity(pid, folder.owner, text_);
            if (!identity) continue;
        } else {
            identity.emplace().user = folder.owner;
        }
        if (!identity->stat.thread) {
            visit(pid, folder.entry, ProgramCheck::none, std::move(identity));
            relist(pid);
            continue;
        }
        // Never listed, but kept among the recent, so that the count accounts
        // for the end of a short-lived thread without a listing.
        auto& known = known_[pid];
        known = {};
        known.entry = folder.entry;
        known.scan = scan_;
        known.firstLook = looks_;
        known.settled = true;
        recent_.emplace_back(scan_, pid);
    }
    if (check != ProgramCheck::none) checkListedPrograms(check);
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
    const auto told = argumentsOf(process.executable);
    if (told != ProgramArguments::ignored)
        process.arguments = folder_.argumentsOf(pid, text_).value_or(std::vector<std::string>{});
    if (told != ProgramArguments::ignored && told != ProgramArguments::tellItsUse)
        process.workingFolder = folder_.workingFolderOf(pid);
    process.flatpakApplication = folder_.flatpakApplicationOf(pid, text_);
    return process;
}

void LinuxProcessTable::hold(Known& known, RunningProcess process) const {
    known.told = argumentsOf(process.executable);
    known.process = std::make_shared<const RunningProcess>(std::move(process));
}

void LinuxProcessTable::readControlGroup(pid_t pid, Known& known) {
    auto group = folder_.controlGroupOf(pid, text_);
    if (!group || *group == known.process->controlGroup) return;
    auto moved = *known.process;
    moved.controlGroup = std::move(*group);
    known.process = std::make_shared<const RunningProcess>(std::move(moved));
}

void LinuxProcessTable::checkProgram(pid_t pid, Known& known, ProgramCheck check) {
    if (!known.settled || !runsAnotherProgram(pid, known, check)) return;
    // Gone meanwhile: the next listing drops it. The new program may run as another user.
    const auto identity = this->identity(pid, text_);
    if (!identity || identity->stat.startTime != known.process->startTime) return;
    if (isListed(*identity))
        hold(known, read(pid, *identity));
    else
        known.process = nullptr;
    known.program = identity->stat.program;
    known.settled = false;
    unsettle(pid);
}

bool LinuxProcessTable::runsAnotherProgram(pid_t pid, const Known& known, ProgramCheck check) {
    const auto& process = *known.process;
    const auto told = known.told;
    // Any other program shows as another link; a process gone shows none. The
    // file a launcher's arguments name tells an exec once opened, which asks.
    if (told == ProgramArguments::ignored || told == ProgramArguments::tellItsUse ||
        (told == ProgramArguments::nameAFile && check == ProgramCheck::sweep))
        return !folder_.runsProgramAt(pid, process.executable);
    // A launcher may exec itself again with other arguments.
    if (trustsProgramMarks_ && known.program) {
        const auto identity = this->identity(pid, user_, text_);
        return identity && identity->stat.program != known.program;
    }
    if (!folder_.runsProgramAt(pid, process.executable)) return true;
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
