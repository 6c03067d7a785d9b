#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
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
};

// Writes processes into a folder laid out like /proc: per process its "stat",
// "cgroup", "cmdline", "exe" link and, in a sandbox, "root/.flatpak-info".
// Every process belongs to the user running the test. As in /proc, "self"
// names the test's process and "loadavg" counts the tasks and the ids given:
// adding a process starts a task, removing one ends it.
class FakeProcFolder final {
public:
    explicit FakeProcFolder(std::filesystem::path root) : root_(std::move(root)) {
        std::filesystem::create_directories(root_);
        std::filesystem::create_symlink(std::to_string(::getpid()), root_ / "self");
        countTasks();
    }

    const std::filesystem::path& root() const { return root_; }

    // Replaces a process of the same id, as when its id is given to a later
    // one: the new folder is made while the old one still exists, so it is a
    // new entry in the listing, as in /proc.
    void add(const FakeProcess& process) {
        const auto folder = root_ / std::to_string(process.pid);
        const auto starting = root_ / (std::to_string(process.pid) + ".starting");
        std::filesystem::create_directories(starting);
        write(starting, process);
        tasks_ -= std::filesystem::remove_all(folder) > 0 ? 1 : 0;
        std::filesystem::rename(starting, folder);
        ++tasks_;
        ++idsGiven_;
        countTasks();
    }

    // Rewrites a process's files in place, as after an exec or a move to
    // another control group.
    void write(const FakeProcess& process) { write(root_ / std::to_string(process.pid), process); }

    void remove(pid_t pid) {
        std::filesystem::remove_all(root_ / std::to_string(pid));
        --tasks_;
        countTasks();
    }

    // A thread started and ended elsewhere: only the last id given moves.
    void startThread() {
        ++idsGiven_;
        countTasks();
    }

private:
    static void write(const std::filesystem::path& folder, const FakeProcess& process) {
        std::filesystem::remove(folder / "exe");
        // A kernel thread runs no program.
        if (!process.executable.empty()) std::filesystem::create_symlink(process.executable, folder / "exe");
        const auto name = process.executable.filename().string().substr(0, 15);
        const auto flags = process.kernelThread ? "2129984" : "4194304";
        std::ofstream(folder / "stat") << process.pid << " (" << name << ") S 1 " << process.pid << ' ' << process.pid
                                       << " 0 -1 " << flags << " 0 0 0 0 0 0 0 0 20 0 1 0 " << process.startTime
                                       << " 0 0\n";
        std::ofstream(folder / "cgroup") << "0::" << process.controlGroup << '\n';
        std::ofstream cmdline(folder / "cmdline");
        for (const auto& argument : process.arguments) cmdline << argument << '\0';
        if (process.flatpakApplication) {
            std::filesystem::create_directories(folder / "root");
            std::ofstream(folder / "root" / ".flatpak-info")
                << "[Application]\nname=" << *process.flatpakApplication << "\nruntime=runtime/org.example.Platform\n";
        }
    }

    void countTasks() const {
        std::ofstream(root_ / "loadavg") << "0.00 0.00 0.00 1/" << tasks_ << ' ' << idsGiven_ << '\n';
    }

    std::filesystem::path root_;
    int tasks_ = 0;
    int idsGiven_ = 0;
};

}  // namespace tidewell::testing
