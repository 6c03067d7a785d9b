#pragma once

#include "DemoAccount.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tidewell::test {
class FakeDeployment;
}

namespace tidewell::localdeployment {

// The demo account served over the sync protocol on loopback: every
// connection reads the account's live queries, and a mutation's changes are
// pushed to every connection that holds a query it changed.
class DemoDeployment final {
public:
    // Listens on 127.0.0.1:`port` (0 picks a free one). Throws when the port
    // cannot be had.
    static std::unique_ptr<DemoDeployment> start(std::unique_ptr<DemoAccount> account, std::uint16_t port);
    ~DemoDeployment();
    DemoDeployment(const DemoDeployment&) = delete;
    DemoDeployment& operator=(const DemoDeployment&) = delete;

    // "http://127.0.0.1:<port>", the deployment URL to give the app.
    std::string url() const;

private:
    DemoDeployment(std::unique_ptr<DemoAccount> account, std::unique_ptr<test::FakeDeployment> server);

    // Touched only on the server's thread once serving has begun.
    std::unique_ptr<DemoAccount> account_;
    std::unique_ptr<test::FakeDeployment> server_;
};

}  // namespace tidewell::localdeployment
