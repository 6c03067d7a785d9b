#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tidewell::testing {

// Figures of a running process, by its /proc entry: "self", or a process id.

// The number of threads the process runs now.
inline int processThreadCount(const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
}

// The process's resident memory now.
inline double processResidentBytes(const std::string& process = "self") {
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/" + process + "/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// Processor time the process's threads now running have used so far, to the
// nanosecond: its own totals count in ticks of 10 ms, too coarse for an idle minute.
inline double processCpuSeconds(const std::string& process = "self") {
    std::uint64_t nanoseconds = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + process + "/task", error)) {
        std::uint64_t onCpu = 0;
        if (std::ifstream(task.path() / "schedstat") >> onCpu) nanoseconds += onCpu;
    }
    return static_cast<double>(nanoseconds) / 1e9;
}

}  // namespace tidewell::testing
