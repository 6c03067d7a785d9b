#pragma once

#include "DemoAccount.h"
#include "DemoAccountWriter.h"
#include "DemoSyncServer.h"
#include "DemoToken.h"
#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tidewell::localdeployment {

// The demo users' accounts served over the sync protocol on loopback: every
// connection reads the live queries of the account its token's user owns,
// and a mutation's changes are pushed to each of that user's connections
// that holds a query it changed.
class DemoDeployment final {
public:
    // Listens on 127.0.0.1:`port` (0 picks a free one). `account` is the set
    // up demo user's, `newUserAccount` the new demo user's. A connection reads
    // and changes the records of the user its token names, once `minter` has
    // verified the token at `clock`'s time; until then it reads only the
    // release policy and its mutations wait, and after a refused token they
    // fail. Only the app's own client may connect: an upgrade from a browser
    // page (any Origin) or to another host name is refused. Throws a
    // std::runtime_error that names the port when it cannot be had. It serves on `mainActor`, where `clock`'s timers
    // run, and there, as a backend does, moves a focus session on when its
    // period ends and pushes the change.
    static std::unique_ptr<DemoDeployment> start(std::unique_ptr<DemoAccount> account,
                                                 std::unique_ptr<DemoAccount> newUserAccount,
                                                 std::shared_ptr<const DemoTokenMinter> minter,
                                                 platform::MainActor& mainActor, platform::Clock& clock,
                                                 std::uint16_t port);
    // As `start`, serving through the server that `serve` makes for the
    // backend, which may be one driven without sockets.
    using ServerMaker = std::function<std::unique_ptr<DemoSyncServer>(DemoSyncServer::Backend)>;
    static std::unique_ptr<DemoDeployment> startServing(std::unique_ptr<DemoAccount> account,
                                                        std::unique_ptr<DemoAccount> newUserAccount,
                                                        std::shared_ptr<const DemoTokenMinter> minter,
                                                        platform::MainActor& mainActor, platform::Clock& clock,
                                                        const ServerMaker& serve);
    ~DemoDeployment();
    DemoDeployment(const DemoDeployment&) = delete;
    DemoDeployment& operator=(const DemoDeployment&) = delete;

    // "http://127.0.0.1:<port>", the deployment URL to give the app.
    std::string url() const;

    // Finishes the onboarding on the website for the user of `subject`, and
    // pushes what changed to that user's connections. On the main actor.
    void completeWebOnboarding(std::string_view subject);

private:
    class PeriodTimer;
    DemoDeployment(std::unique_ptr<DemoAccount> account, std::unique_ptr<DemoAccount> newUserAccount);
    DemoAccount& accountOf(std::string_view subject) const;
    DemoAccountWriter& writerOf(std::string_view subject) const;

    // Touched only on the main actor once serving has begun.
    std::unique_ptr<DemoAccount> account_;
    std::unique_ptr<DemoAccount> newUserAccount_;
    // After the accounts they change; the server, which their answers reach,
    // goes before them.
    std::shared_ptr<DemoAccountWriter> writer_;
    std::shared_ptr<DemoAccountWriter> newUserWriter_;
    std::unique_ptr<DemoSyncServer> server_;
    // Before the server in going, so that no period is moved on during its teardown.
    std::shared_ptr<PeriodTimer> periods_;
};

}  // namespace tidewell::localdeployment
