#pragma once

#include "platform/appkit/ProcessLauncher.h"
#include "platform/async/MainActor.h"

namespace tidewell::platform {

// Spawns the program with standard input from /dev/null, and its output
// through a pipe when it is asked for. The main actor reaps
// it once it exits, so no finished child is left behind and no thread waits
// for it; the launcher itself may go first.
class SpawnProcessLauncher final : public ProcessLauncher {
public:
    explicit SpawnProcessLauncher(MainActor& mainActor) : mainActor_(mainActor) {}

    using ProcessLauncher::launch;
    std::expected<void, std::error_code> launch(const std::vector<std::string>& arguments, Exited exited,
                                                Output output) override;

private:
    MainActor& mainActor_;
};

}  // namespace tidewell::platform
