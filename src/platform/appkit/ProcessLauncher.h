#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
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
    // One line the program (or a program it started) wrote to its standard
    // output or error, without the line feed.
    using Output = std::function<void(std::string_view line)>;

    // Returns once the program has started, without waiting for it to finish;
    // `exited`, when given, hears how it ended, and `output`, when given,
    // each line it writes, both on the main actor. Without `output` the
    // program writes where this process does.
    virtual std::expected<void, std::error_code> launch(const std::vector<std::string>& arguments, Exited exited,
                                                        Output output) = 0;
    std::expected<void, std::error_code> launch(const std::vector<std::string>& arguments, Exited exited) {
        return launch(arguments, std::move(exited), nullptr);
    }
    std::expected<void, std::error_code> launch(const std::vector<std::string>& arguments) {
        return launch(arguments, nullptr, nullptr);
    }
};

}  // namespace tidewell::platform
