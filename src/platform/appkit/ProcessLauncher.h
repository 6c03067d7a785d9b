#pragma once

#include <expected>
#include <string>
#include <system_error>
#include <vector>

namespace tidewell::platform {

// Starts other programs. The first argument names the program, looked up on
// the PATH; the arguments reach it as they are, never through a shell.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;

    // Returns once the program has started, without waiting for it to finish.
    virtual std::expected<void, std::error_code> launch(const std::vector<std::string>& arguments) = 0;
};

}  // namespace tidewell::platform
