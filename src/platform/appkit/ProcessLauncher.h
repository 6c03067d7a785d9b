#pragma once

#include <expected>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace tidewell::platform {

// Starts other programs. The first argument names the program, looked up on
// the PATH; the arguments reach it as they are, never through a shell.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // The program's exit status once it has ended; -1 when a signal ended it.
    using Exited = std::function<void(int status)>;

    // Returns once the program has started, without waiting for it to finish;
    // `exited`, when given, hears how it ended, on the main actor.
    virtual std::expected<void, std::error_code> launch(const std::vector<std::string>& arguments, Exited exited) = 0;
    std::expected<void, std::error_code> launch(const std::vector<std::string>& arguments) {
        return launch(arguments, nullptr);
    }
};

}  // namespace tidewell::platform
