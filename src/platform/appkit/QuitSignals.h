#pragma once

#include "platform/async/MainActor.h"
#include "platform/logging/Logger.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace tidewell::platform {

// What a signal whose default action ends the process does instead.
enum class QuitSignalRole {
    // Someone asks the program to quit (Ctrl+C, logout, `kill`): the terminate
    // road, whose guard says why it refuses.
    quitRequest,
    // Any other signal sent from outside: quits as a request would while
    // nothing is enforced; ignored while something is.
    quitWhenIdle,
    // A stop from the terminal (Ctrl+Z, or a background job's use of it):
    // stops the program as it would by default while nothing is enforced;
    // ignored while something is.
    stopWhenIdle,
    // Raised by the program's own doing (a write to a closed pipe, a resource
    // limit), never a request to quit: always ignored.
    ignored,
};

// The role of a catchable signal whose default action ends or stops the
// process; none for every other signal (SIGKILL and SIGSTOP cannot be caught;
// SIGCHLD, SIGCONT and SIGWINCH neither end nor stop a process).
std::optional<QuitSignalRole> quitSignalRole(int signal);

// "SIGUSR1", "SIGRTMIN+3".
std::string signalName(int signal);

// Catches every signal that has a role, for as long as it lives, and acts on
// it on the main actor, so that while anything is enforced only SIGKILL ends
// the program and only SIGSTOP halts it. A fault the kernel raises (a bad memory access, say) is left
// to what handled it before, so it still ends the program; only the same
// signal sent by a process is caught. Ignored signals are logged once per kind.
// One at a time per process.
class QuitSignals final {
public:
    struct Actions {
        // The terminate road.
        std::function<void()> requestQuit;
        // Whether anything is enforced now.
        std::function<bool()> isEnforcing;
    };

    QuitSignals(MainActor& mainActor, Actions actions, Logger logger);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    class Delivery;

    void act(int signal);

    Actions actions_;
    Logger logger_;
    std::set<int> logged_;
    std::shared_ptr<Delivery> delivery_;
};

}  // namespace tidewell::platform
