#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::testing {

// A process as a fixture /proc tree shows it.
struct FakeProcess {
    pid_t pid = 0;
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    std::string controlGroup;
    // The application id of the Flatpak sandbox it runs in.
    std::optional<std::string> flatpakApplication;
    std::uint64_t startTime = 1000;
};

// Writes processes into a folder laid out like /proc: per process its "stat",
// "cgroup", "cmdline", "exe" link and, in a sandbox, "root/.flatpak-info".
// Every process belongs to the user running the test.
class FakeProcFolder final {
public:
    explicit FakeProcFolder(std::filesystem::path root) : root_(std::move(root)) {
        std::filesystem::create_directories(root_);
    }

    const std::filesystem::path& root() const { return root_; }

    void add(const FakeProcess& process) {
        const auto folder = root_ / std::to_string(process.pid);
        std::filesystem::create_directories(folder);
        write(process);
    }

    // Rewrites a process's files in place, as after an exec or a move to
    // another control group.
    void write(const FakeProcess& process) {
        const auto folder = root_ / std::to_string(process.pid);
        std::filesystem::remove(folder / "exe");
        std::filesystem::create_symlink(process.executable, folder / "exe");
        const auto name = process.executable.filename().string().substr(0, 15);
        std::ofstream(folder / "stat") << process.pid << " (" << name << ") S 1 " << process.pid << ' ' << process.pid
                                       << " 0 -1 4194304 0 0 0 0 0 0 0 0 20 0 1 0 " << process.startTime << " 0 0\n";
        std::ofstream(folder / "cgroup") << "0::" << process.controlGroup << '\n';
        std::ofstream cmdline(folder / "cmdline");
        for (const auto& argument : process.arguments) cmdline << argument << '\0';
        if (process.flatpakApplication) {
            std::filesystem::create_directories(folder / "root");
            std::ofstream(folder / "root" / ".flatpak-info")
                << "[Application]\nname=" << *process.flatpakApplication << "\nruntime=runtime/org.example.Platform\n";
        }
    }

    void remove(pid_t pid) { std::filesystem::remove_all(root_ / std::to_string(pid)); }

private:
    std::filesystem::path root_;
};

}  // namespace tidewell::testing
