#pragma once

#include "platform/foundation/InotifyDescriptor.h"

#include <sys/inotify.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::testing {

// A process as a fixture /proc tree shows it.
struct FakeProcess {
    FakeProcess(pid_t id, std::filesystem::path program, std::vector<std::string> commandLine, std::string group,
                std::optional<std::string> sandbox = std::nullopt, std::uint64_t started = 1000)
        : pid(id),
          executable(std::move(program)),
          arguments(std::move(commandLine)),
          controlGroup(std::move(group)),
          flatpakApplication(std::move(sandbox)),
          startTime(started) {}

    pid_t pid;
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    std::string controlGroup;
    // The application id of the Flatpak sandbox it runs in.
    std::optional<std::string> flatpakApplication;
    std::uint64_t startTime;
    bool kernelThread = false;
    // Another thread of a process, under an id of its own.
    bool thread = false;
    // As the kernel shows a process that is not dumpable: no layout of its program.
    bool hidesLayout = false;
    // Nor its program's link, as for this user a program it may not read.
    bool hidesProgram = false;
    // Shown as its "cwd" link; none when empty.
    std::filesystem::path workingFolder;
};

// Writes processes into a folder laid out like /proc: per process its "stat",
// "cgroup", "cmdline", "exe" and "cwd" links and, in a sandbox, "root/.flatpak-info".
// Every process belongs to the user running the test. As in /proc, "self"
// names the test's process, in the machine's first pid namespace unless told
// otherwise, and "loadavg" counts the tasks and the last id given: adding a
// process starts a task, removing one ends it. Where "stat" shows a
// program laid out, the layout follows from the program and its arguments, as
// if each exec drew its addresses afresh.
class FakeProcFolder final {
public:
    explicit FakeProcFolder(std::filesystem::path root) : root_(std::move(root)) {
        std::filesystem::create_directories(root_ / std::to_string(::getpid()) / "ns");
        std::filesystem::create_symlink(std::to_string(::getpid()), root_ / "self");
        setPidNamespace("pid:[4026531836]");
        countTasks();
    }
    FakeProcFolder(const FakeProcFolder&) = delete;
    FakeProcFolder& operator=(const FakeProcFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // From now on, counts the opens of the files of the processes it holds
    // and adds. Off by default: counting slows every open of the tree.
    void countOpens() {
        opens_.emplace();
        for (const auto& entry : std::filesystem::directory_iterator(root_))
            if (entry.is_directory() && !entry.is_symlink()) watch(entry.path());
    }

    // How often each file of a process ("stat", "cmdline", ...) was opened
    // since the last call.
    std::map<std::string, int> opened() {
        if (!opens_) return {};
        std::map<std::string, int> files;
        opens_->drain([&](const platform::InotifyDescriptor::Event& event) {
            if ((event.mask & IN_OPEN) != 0 && !event.name.empty()) ++files[std::string(event.name)];
        });
        return files;
    }

    // The pid namespace the test's process runs in, as its "ns/pid" link names it.
    void setPidNamespace(const std::string& name) {
        pidNamespace_ = name;
        const auto folder = root_ / std::to_string(::getpid()) / "ns";
        std::filesystem::create_directories(folder);
        std::filesystem::remove(folder / "pid");
        std::filesystem::create_symlink(name, folder / "pid");
    }

    enum class Count { now, later };
    // Replaces a process of the same id, as when its id is given to a later
    // one: the new folder is made while the old one still exists, so it is a
    // new entry in the listing, as in /proc. Counted later, it starts after a
    // reader took the count and before it lists the tree; the count shows it
    // at the next change, or `countTasks`.
    void add(const FakeProcess& process, Count count = Count::now) {
        const auto folder = root_ / std::to_string(process.pid);
        const auto starting = root_ / (std::to_string(process.pid) + ".starting");
        std::filesystem::create_directories(starting);
        write(starting, process);
        tasks_ -= std::filesystem::remove_all(folder) > 0 ? 1 : 0;
        std::filesystem::rename(starting, folder);
        // A process given the test's own id still serves as "self".
        if (process.pid == ::getpid()) setPidNamespace(pidNamespace_);
        watch(folder);
        ++tasks_;
        // Ids are given in turn; a lower one means they started again from the lowest.
        lastId_ = process.pid;
        if (count == Count::now) countTasks();
    }

    // Rewrites a process's files in place, as after an exec or a move to
    // another control group.
    void write(const FakeProcess& process) {
        write(root_ / std::to_string(process.pid), process);
        // Its own writes are no one's reads.
        opened();
    }

    void remove(pid_t pid) {
        std::filesystem::remove_all(root_ / std::to_string(pid));
        --tasks_;
        countTasks();
    }

    // A thread started and ended elsewhere: only the last id given moves.
    void startThread() {
        ++lastId_;
        countTasks();
    }

    void countTasks() const {
        std::ofstream(root_ / "loadavg") << "0.00 0.00 0.00 1/" << tasks_ << ' ' << lastId_ << '\n';
    }

private:
    void watch(const std::filesystem::path& folder) {
        if (opens_) (void)opens_->watch(folder, IN_OPEN);
    }

    static void write(const std::filesystem::path& folder, const FakeProcess& process) {
        std::filesystem::remove(folder / "exe");
        // A kernel thread runs no program.
        if (!process.executable.empty() && !process.hidesProgram)
            std::filesystem::create_symlink(process.executable, folder / "exe");
        std::filesystem::remove(folder / "cwd");
        if (!process.workingFolder.empty()) std::filesystem::create_symlink(process.workingFolder, folder / "cwd");
        auto name = process.executable.filename().string();
        if (name.ends_with(" (deleted)")) name.resize(name.size() - 10);
        name = name.substr(0, 15);
        const auto flags = process.kernelThread ? "2129984" : "4194304";
        // Code, end of code, stack (fields 26 to 28); arguments and environment (48 to 51).
        std::string program = process.executable.string();
        for (const auto& argument : process.arguments) program += '\0' + argument;
        const std::uint64_t base = process.kernelThread || process.hidesLayout || process.hidesProgram
                                       ? 0
                                       : (std::hash<std::string>{}(program) % 4096 + 1) << 12;
        std::ofstream(folder / "stat") << process.pid << " (" << name << ") S 1 " << process.pid << ' ' << process.pid
                                       << " 0 -1 " << flags << " 0 0 0 0 0 0 0 0 20 0 1 0 " << process.startTime
                                       << " 0 0 0 " << base << ' ' << base * 2 << ' ' << base * 3
                                       << " 0 0 0 0 0 0 0 0 0 " << (process.thread ? -1 : 17) << " 0 0 0 0 0 0 0 0 0 "
                                       << base * 3 << ' ' << base * 3 + 64 << ' ' << base * 3 + 64 << ' '
                                       << base * 3 + 128 << " 0\n";
        std::ofstream(folder / "cgroup") << "0::" << process.controlGroup << '\n';
        std::ofstream cmdline(folder / "cmdline");
        for (const auto& argument : process.arguments) cmdline << argument << '\0';
        if (process.flatpakApplication) {
            std::filesystem::create_directories(folder / "root");
            std::ofstream(folder / "root" / ".flatpak-info")
                << "[Application]\nname=" << *process.flatpakApplication << "\nruntime=runtime/org.example.Platform\n";
        }
    }

    std::filesystem::path root_;
    std::optional<platform::InotifyDescriptor> opens_;
    std::string pidNamespace_;
    int tasks_ = 0;
    int lastId_ = 0;
};

}  // namespace tidewell::testing
