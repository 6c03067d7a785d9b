#pragma once

#include "platform/appkit/ProcessTable.h"

#include <dirent.h>

#include <array>
#include <functional>
#include <optional>
#include <unordered_map>

namespace tidewell::platform {

// The process table of /proc (or of a tree laid out like it): this user's
// processes, kernel threads left out, since no other process can be asked to
// terminate. A process is read whole when it first appears, and looked at once
// more at the next call, since a launcher moves a process into its scope, a
// wrapper script execs its program and a launcher started by another user
// drops to this one just after it starts. That second look reads the process
// whole again only when it runs another program than at its first read (see
// `ProgramMark`), else only its control group. From then on a call checks that
// the process still runs the program it was read with when asked to (see
// `checkProgramsAtNextLook`) and at every `programSweepLooks`-th call, with one
// read: its `exe` link, or, for a launcher (whose arguments name the program it
// runs, and which may exec itself with others), its "stat". A process that
// runs another program is read whole again and looked at once more, as a new one.
// A process is known by its id and its entry in the listing of /proc: a later
// process given the same id gets a new entry, so it is read afresh. The
// listing itself is skipped while the kernel has started and ended no task
// since the last one and no process awaits its second look: ids are given out
// in turn, so a process can take a listed one's id only after a task was
// started. Nor is the tree listed when the ids given since the last call,
// looked up one by one, and the processes first seen lately that ended
// account for the kernel's count of tasks: only a task ended that was not
// seen lately, or ids given from the lowest again, call for a listing.
class LinuxProcessTable final : public ProcessTable {
public:
    // Whether a program runs another that its arguments name (an interpreter,
    // a launcher); only such a process's arguments are read. Every program
    // counts as one when none is given.
    using LauncherTest = std::function<bool(const std::filesystem::path& program)>;

    explicit LinuxProcessTable(std::filesystem::path procFolder = "/proc", LauncherTest isLauncher = {});
    ~LinuxProcessTable() override;
    LinuxProcessTable(const LinuxProcessTable&) = delete;
    LinuxProcessTable& operator=(const LinuxProcessTable&) = delete;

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

    // What a "stat" file shows of the program a process runs: its command
    // name and where its code, stack, arguments and environment were laid out.
    // An exec renames the command to the new program's and lays out a fresh
    // stack and argument area, at addresses the kernel draws afresh while it
    // randomises them; so while the mark stays the same the process still runs
    // the program, arguments and sandbox it was read with. Not trusted on a
    // machine that does not randomise addresses, where an exec of the same
    // program with arguments of the same length could leave the same mark
    // (which a process started with randomisation off for itself alone,
    // "setarch -R", still could).
    struct ProgramMark {
        using Layout = std::array<std::uint64_t, 7>;
        std::string command;
        Layout layout{};
        bool operator==(const ProgramMark&) const = default;
    };

private:
    struct Known {
        ino_t entry = 0;
        std::uint64_t scan = 0;
        bool settled = false;
        // None while the process is not listed.
        std::shared_ptr<const RunningProcess> process;
        // As its last read found it; none when the kernel hid it.
        std::optional<ProgramMark> program;
    };
    struct Identity {
        uid_t user = 0;
        std::uint64_t startTime = 0;
        bool kernelThread = false;
        std::optional<ProgramMark> program;
    };

    // Nothing when the process has gone or cannot be read. `text` is the
    // caller's buffer, kept between reads.
    std::optional<Identity> identity(pid_t pid, std::string& text) const;
    std::optional<Identity> identity(pid_t pid, uid_t owner, std::string& text) const;
    // Its folder's owner, the process's effective user; nothing when it has gone.
    std::optional<uid_t> ownerOf(pid_t pid) const;
    // Whether a task was started or ended since the previous call; true when
    // that cannot be told.
    bool tasksChanged();
    // Finds what changed since the previous call without listing the tree:
    // the ids given since then are looked up, and the processes first seen
    // lately checked for their end. False, having changed nothing, when the
    // count of tasks shows that some other task ended, or too many ids were
    // given (or they started again from the lowest).
    bool followNewTasks(bool checksPrograms);
    // Looks at a process of the listing or found by its id: read when new,
    // or not yet settled, else checked for another program when asked.
    // Nothing when it has gone or cannot be read.
    const Known* visit(pid_t pid, ino_t entry, bool checksPrograms);
    // To be looked at once more at the next call.
    void unsettle(pid_t pid);
    // Whether the id names a process rather than one of its other threads.
    bool leadsItsGroup(pid_t pid);
    RunningProcess read(pid_t pid, const Identity& identity);
    // The second look at a listed process whose program has not changed: only
    // its control group is read again.
    void readControlGroup(pid_t pid, Known& known);
    // A settled, listed process: read whole again, and looked at once more,
    // when it runs another program than it was read with.
    void checkProgram(pid_t pid, Known& known);
    bool runsAnotherProgram(pid_t pid, const Known& known);
    bool isLauncher(const std::filesystem::path& program) const { return !isLauncher_ || isLauncher_(program); }
    std::filesystem::path executableOf(pid_t pid) const;
    bool isListed(const Identity& identity) const { return !identity.kernelThread && identity.user == user_; }
    // Who wrote a file decides how it is read.
    enum class Writer { kernel, process };
    // False when the file cannot be read.
    bool readFile(pid_t pid, const char* name, Writer writer, std::string& text) const;
    // `path` is relative to the tree.
    bool readFile(const std::string& path, Writer writer, std::string& text) const;

    const std::filesystem::path procFolder_;
    const LauncherTest isLauncher_;
    const uid_t user_;
    const pid_t self_;
    bool trustsProgramMarks_ = true;
    int folder_ = -1;
    DIR* listing_ = nullptr;
    // The tree's "loadavg", held open; only for the tree of this process's
    // own pid namespace, whose tasks the file counts.
    int taskCount_ = -1;
    struct TaskCount {
        std::uint64_t count = 0;
        pid_t last = 0;
        bool operator==(const TaskCount&) const = default;
    };
    // Its task count and last id given, as last read and as read before.
    std::optional<TaskCount> tasks_;
    std::optional<TaskCount> previousTasks_;
    // More ids given between two calls than this are not looked up one by one.
    static constexpr pid_t probedIdLimit = 256;
    // How many calls a process counts as first seen lately, by the call that
    // first saw it or saw its new program.
    static constexpr std::uint64_t recentLooks = 10;
    std::vector<std::pair<std::uint64_t, pid_t>> recent_;
    bool unsettled_ = true;
    int programChecksLeft_ = 0;
    int looksSinceSweep_ = 0;
    std::vector<std::shared_ptr<const RunningProcess>> listed_;
    std::unordered_map<pid_t, Known> known_;
    std::uint64_t scan_ = 0;
    std::string text_;
};

}  // namespace tidewell::platform
