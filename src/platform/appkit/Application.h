#pragma once

#include <functional>

namespace tidewell::platform {

enum class TerminateReply { terminateNow, terminateCancel };

// The running application's terminate road: a request to quit asks the
// delegate first and ends the process only when it answers terminate now.
class Application final {
public:
    // The delegate's answer; without one, the application terminates.
    std::function<TerminateReply()> shouldTerminate;
    // What terminating does: in the program, stopping the main actor.
    std::function<void()> onTerminate;

    void terminate() const {
        if (shouldTerminate && shouldTerminate() == TerminateReply::terminateCancel) return;
        if (onTerminate) onTerminate();
    }
};

}  // namespace tidewell::platform
