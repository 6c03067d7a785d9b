#pragma once

#include "platform/appkit/ProcessLauncher.h"

namespace tidewell::platform {

// Spawns the program with standard input from /dev/null; a thread of its own
// waits for it to exit, so no finished child is left behind.
class SpawnProcessLauncher final : public ProcessLauncher {
public:
    std::expected<void, std::error_code> launch(const std::vector<std::string>& arguments) override;
};

}  // namespace tidewell::platform
