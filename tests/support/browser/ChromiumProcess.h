#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::testing {

// Debian's Chromium, headless, in a profile and a process group of its own;
// ending it ends its helpers and any native host it started too.
class ChromiumProcess final {
public:
    struct Options {
        std::filesystem::path profile;
        // After the common headless switches; the page to open comes last.
        std::vector<std::string> arguments;
        // The test's own environment when absent.
        std::optional<std::vector<std::string>> environment;
        // Where its output goes; nowhere when empty.
        std::filesystem::path log;
        // The descriptors it reads commands from and writes replies to, for --remote-debugging-pipe.
        std::optional<std::pair<int, int>> debuggingPipe;
    };

    // The browser itself: Debian's wrapper script adds switches of its own
    // (extension flags among them), while the browser takes ours as given.
    // TIDEWELL_CHROMIUM names another.
    static std::filesystem::path program();
    static bool available();

    // Throws std::runtime_error when it cannot start.
    explicit ChromiumProcess(const Options& options);
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;
    ~ChromiumProcess();

private:
    std::filesystem::path profile_;
    pid_t process_ = -1;
};

}  // namespace tidewell::testing
