#pragma once

#include "platform/appkit/ProcFolder.h"
#include "platform/appkit/ProcessTable.h"
#include "platform/appkit/TaskCounter.h"

#include <functional>
#include <optional>
#include <unordered_map>

namespace tidewell::platform {

// The process table of /proc (or of a tree laid out like it): this user's
// processes, each once, kernel threads left out, since no other process can
// be asked to terminate.
//
// A process is read whole when it first appears, and looked at once more at
// the next call, since a launcher moves a process into its scope, a wrapper
// script execs its program and a launcher started by another user drops to
// this one just after it starts; that second look reads it whole again only
// when its program mark changed (see `ProgramMark`), else only its control
// group. From then on it is checked for another program when asked to (see
// `checkProgramsAtNextLook`) and at every `programSweepLooks`-th call, with
// one read: its `exe` link, or, when asked, for a launcher (whose arguments
// name what it runs, and which may exec itself with others), its "stat". The
// sweep reads the "stat" only of a launcher whose arguments may name a program
// by its name (see `ProgramArguments`) or whose link cannot be read: an
// interpreter that execs itself with the script of an application opens that
// script, which has the caller ask. One that runs another program is read
// again as a new one.
//
// A process is known by its id and its entry in the listing: a later process
// given the same id gets a new entry. The listing is skipped while the task
// counter shows nothing started or ended and no process awaits its second
// look, and also when the ids given since the last call, looked up one by
// one, and the lately seen processes that ended account for the count. Then
// only what changed is updated: the list is kept in order of id, and each
// change is one lookup in it.
class LinuxProcessTable final : public ProcessTable {
public:
    // What a program's arguments tell (an interpreter's, a launcher's, the
    // dynamic loader's); only arguments that tell something are read, and
    // those of a process whose program cannot be read, which may be any. With
    // no test given, every program's arguments may name a program.
    using ArgumentsTest = std::function<ProgramArguments(const std::filesystem::path& program)>;

    explicit LinuxProcessTable(std::filesystem::path procFolder = "/proc", ArgumentsTest argumentsOf = {});

    // Every settled process is checked for another program at least this
    // often: a look once a second checks them once a minute unless asked.
    static constexpr int programSweepLooks = 60;

    const std::vector<std::shared_ptr<const RunningProcess>>& processes() override;
    // The next two calls: an exec may open its program just before the first.
    void checkProgramsAtNextLook() override { programChecksLeft_ = 2; }
    bool isRunning(const RunningProcess& process) const override;
    bool terminate(const RunningProcess& process) override;

    uid_t currentUser() const override { return user_; }
    pid_t currentProcess() const override { return self_; }

private:
    // What a look checks of each settled process.
    enum class ProgramCheck {
        none,
        // Every `programSweepLooks`-th look.
        sweep,
        // Asked for, as a program that matters was opened.
        asked,
    };
    struct Known {
        ino_t entry = 0;
        // The last look that found it.
        std::uint64_t scan = 0;
        // The call that first found it under its entry.
        std::uint64_t firstLook = 0;
        bool settled = false;
        // None while the process is not listed.
        std::shared_ptr<const RunningProcess> process;
        // As its last read found it; none when the kernel hid it.
        std::optional<ProgramMark> program;
        // What the arguments of its program tell.
        ProgramArguments told = ProgramArguments::nameAProgram;
    };
    struct Identity {
        uid_t user = 0;
        ProcessStat stat;
    };

    // Nothing when the process has gone or cannot be read. `text` is the
    // caller's buffer, kept between reads.
    std::optional<Identity> identity(pid_t pid, std::string& text) const;
    std::optional<Identity> identity(pid_t pid, uid_t owner, std::string& text) const;
    // Finds what changed since the previous call without listing the tree:
    // the ids given since then are looked up, and the processes first seen
    // lately checked for their end. False, having changed nothing, when the
    // count shows that some other task ended.
    bool followNewTasks(ProgramCheck check);
    void listAll(ProgramCheck check);
    // Looks at a process of the listing or found by its id: read when new,
    // or not yet settled, else checked for another program when asked.
    // Forgotten when it has gone or cannot be read. `found`, when given, is
    // what the caller read of it just before.
    void visit(pid_t pid, ino_t entry, ProgramCheck check, std::optional<Identity> found = std::nullopt);
    // Brings the list in line with what is known of the process.
    void relist(pid_t pid);
    // Checks every listed process not looked at in this look for another program.
    void checkListedPrograms(ProgramCheck check);
    // To be looked at once more at the next call.
    void unsettle(pid_t pid);
    RunningProcess read(pid_t pid, const Identity& identity);
    // The process as read, held for the caller.
    void hold(Known& known, RunningProcess process) const;
    // The second look at a listed process whose program has not changed: only
    // its control group is read again.
    void readControlGroup(pid_t pid, Known& known);
    // A settled, listed process: read whole again, and looked at once more,
    // when it runs another program than it was read with.
    void checkProgram(pid_t pid, Known& known, ProgramCheck check);
    bool runsAnotherProgram(pid_t pid, const Known& known, ProgramCheck check);
    ProgramArguments argumentsOf(const std::filesystem::path& program) const {
        return program.empty() || !argumentsOf_ ? ProgramArguments::nameAProgram : argumentsOf_(program);
    }
    bool isListed(const Identity& identity) const { return !identity.stat.kernelThread && identity.user == user_; }

    ProcFolder folder_;
    TaskCounter tasks_;
    const ArgumentsTest argumentsOf_;
    const uid_t user_;
    const pid_t self_;
    bool trustsProgramMarks_ = true;
    // How many calls a process counts as first seen lately, by the call that
    // first saw it or saw its new program.
    static constexpr std::uint64_t recentLooks = 10;
    // And at most this many, the newest.
    static constexpr std::size_t recentLimit = 64;
    std::vector<std::pair<std::uint64_t, pid_t>> recent_;
    // Those to be looked at once more.
    std::vector<pid_t> unsettled_;
    int programChecksLeft_ = 0;
    int looksSinceSweep_ = 0;
    std::vector<std::shared_ptr<const RunningProcess>> listed_;
    std::unordered_map<pid_t, Known> known_;
    std::uint64_t scan_ = 0;
    std::uint64_t looks_ = 0;
    std::string text_;
};

}  // namespace tidewell::platform
