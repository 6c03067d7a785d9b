#pragma once

#include "DemoAccount.h"

#include <functional>
#include <memory>
#include <string_view>

namespace tidewell::fuzzing {

// The local deployment served without sockets, on virtual time: each line of
// a script is either a text message from the connection's peer, handled as the
// sync server handles one, or "+<seconds>", which moves the clock on so that
// the period timer and heartbeats fire as they are due. An Authenticate whose
// value names a demo user carries a token minted for that user. After every
// line it checks what the peer saw: JSON answers that hold no more queries than
// allowed, refusals that close with a code and a short reason, a refused
// mutation that changed nothing, the queries a signed-in peer holds showing
// their current values, and a timer that never wakes without time moving on.
class DemoDeploymentDriver final {
public:
    // Serves the account `openAccount` gives on the driver's clock to the
    // set-up demo user, and a new account to the new user.
    using AccountOpener =
        std::function<std::unique_ptr<localdeployment::DemoAccount>(const platform::Clock&, platform::Logger)>;
    explicit DemoDeploymentDriver(const AccountOpener& openAccount);
    ~DemoDeploymentDriver();
    DemoDeploymentDriver(const DemoDeploymentDriver&) = delete;
    DemoDeploymentDriver& operator=(const DemoDeploymentDriver&) = delete;

    void run(std::string_view line);

private:
    class State;
    std::unique_ptr<State> state_;
};

}  // namespace tidewell::fuzzing
