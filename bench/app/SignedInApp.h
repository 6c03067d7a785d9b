#pragma once

#include "support/TemporaryFolder.h"
#include "support/deployment/FakeDeployment.h"

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::bench {

// The Tidewell program started as a user starts it, in a process of its own
// with a home of its own, against a fake deployment serving the demo account
// over real WebSockets, and signed in through the browser's callback (a
// second start with the callback URL). Its keychain is the Secret Service of
// the session the benchmark runs in (tests/support/with-secret-service.sh).
// Its browser is a stand-in that records what it was asked to open, so a
// benchmark can open the page in its own browser.
class SignedInApp final {
public:
    // Starts the program and waits until it holds its seven connections, the
    // six of the signed-in account and the release policy's. Throws when it
    // cannot start or does not get there, or when no Secret Service of its
    // own is at hand.
    SignedInApp();
    // Ends the focus session, as a user does before quitting: a program that
    // blocks refuses SIGTERM.
    ~SignedInApp();
    SignedInApp(const SignedInApp&) = delete;
    SignedInApp& operator=(const SignedInApp&) = delete;

    // The program's /proc entry.
    std::string process() const { return std::to_string(program_.pid); }

    // What the program asked the browser to open (its page's bootstrap file);
    // waits until it asks.
    std::string pageAskedFor() const;

    // Changes the account's focus session in the deployment: the new value
    // reaches the program as the backend would push it. A session counts
    // down for `left`, blocking its blocklist's sites and applications when
    // `blocks`; none ends it.
    void setFocusSession(std::optional<std::chrono::milliseconds> left, bool blocks = true);

private:
    // A program started from here, ended with its owner (SIGTERM, asked again
    // until it goes, then SIGKILL if it will not), a start that fails halfway
    // included.
    struct Process {
        pid_t pid = -1;
        Process() = default;
        Process(const Process&) = delete;
        Process& operator=(const Process&) = delete;
        ~Process();
    };

    pid_t start(const std::vector<std::string>& arguments) const;

    testing::TemporaryFolder home_;
    std::unique_ptr<test::FakeDeployment> deployment_;
    // JSON text; a session started or ended is this one in another state.
    std::string idleSession_;
    std::vector<std::string> environment_;
    Process program_;
};

}  // namespace tidewell::bench
