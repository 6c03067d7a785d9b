#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::platform {

// A process as the process table shows it.
struct RunningProcess {
    pid_t pid = 0;
    uid_t user = 0;
    // Ticks after boot; tells a process from a later one given the same id.
    std::uint64_t startTime = 0;
    // Empty when it cannot be read. A program deleted since it started keeps
    // the path it had.
    std::filesystem::path executable;
    // Its control group's path ("/user.slice/.../app-gnome-firefox-1234.scope").
    std::string controlGroup;
    // Its command line; empty when it cannot be read.
    std::vector<std::string> arguments;
    // The application id of the Flatpak sandbox it runs in.
    std::optional<std::string> flatpakApplication;
    // The kernel's name for the program: at most 15 bytes of its file name,
    // shown even where the program's path is not.
    std::string command;
    // The folder it worked in when its arguments were read, which a relative
    // path among them names a file from; empty when they were not read or it
    // cannot be read.
    std::filesystem::path workingFolder;

    bool operator==(const RunningProcess&) const = default;
};

// What a process's arguments tell of what it runs, by the program it runs.
enum class ProgramArguments {
    // Nothing: the program is what runs.
    ignored,
    // Which of its uses it is, as where several applications start one
    // program with arguments of their own: read with the process, but the
    // program is still what runs.
    tellItsUse,
    // The file they name by its path, as the script an interpreter runs: the
    // files that matter are watched, and one opened asks for a check of every
    // process (see `ProcessTable::checkProgramsAtNextLook`).
    nameAFile,
    // A program they may name by its name alone, wherever it lies, as the
    // dynamic loader's.
    nameAProgram,
};

// The machine's processes, and the one request the app makes of another
// program: to terminate.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // The processes running now, in order of id, held until the next call. A
    // process that has not changed since the previous call is the very object
    // that call returned.
    virtual const std::vector<std::shared_ptr<const RunningProcess>>& processes() = 0;
    // Has the next call look at every process for another program, as when a
    // program that matters was just started or exec'd.
    virtual void checkProgramsAtNextLook() = 0;
    // Whether the very process (not a later one with its id) still runs.
    virtual bool isRunning(const RunningProcess& process) const = 0;
    // Asks the process to terminate (SIGTERM), only while it is the same
    // process and belongs to this user; answers whether the request went out.
    virtual bool terminate(const RunningProcess& process) = 0;

    virtual uid_t currentUser() const = 0;
    virtual pid_t currentProcess() const = 0;
};

}  // namespace tidewell::platform
