#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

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

// One thread's figures so far: processor time, to the nanosecond (the
// process's own totals count in ticks of 10 ms, too coarse for an idle
// minute), and how often it went to sleep and was woken (its voluntary context
// switches).
struct ThreadFigures {
    std::string id;
    std::string name;
    double cpuSeconds = 0;
    long wakeUps = 0;
};

// Every thread the process runs now, by its id.
inline std::vector<ThreadFigures> processThreads(const std::string& process = "self") {
    std::vector<ThreadFigures> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + process + "/task", error)) {
        ThreadFigures thread{task.path().filename().string(), {}, 0, 0};
        std::ifstream(task.path() / "comm") >> thread.name;
        std::uint64_t onCpu = 0;
        if (std::ifstream(task.path() / "schedstat") >> onCpu) thread.cpuSeconds = static_cast<double>(onCpu) / 1e9;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) thread.wakeUps = std::stol(line.substr(24));
        threads.push_back(std::move(thread));
    }
    return threads;
}

}  // namespace tidewell::testing
