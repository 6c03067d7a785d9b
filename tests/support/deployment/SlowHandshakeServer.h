#pragma once

#include "support/deployment/TestCertificateAuthority.h"

#include <memory>
#include <optional>
#include <string>

namespace tidewell::test {

// A WebSocket server on loopback that answers the opening handshake only as
// far as the test lets it: the silent and the slow server of a connection
// attempt. It speaks no protocol after the handshake; an open connection is
// only held.
class SlowHandshakeServer final {
public:
    // How far the newest connection has come.
    enum class Step { none, accepted, tls_done, upgrade_requested, open };

    struct Options {
        // Serves wss with this authority's server certificate; ws without.
        std::optional<TestCertificateAuthority> tls;
        // Holds every connection before its TLS handshake and before it
        // answers the upgrade request, each until `proceed`.
        bool hold = true;
    };

    static std::unique_ptr<SlowHandshakeServer> start(Options options);
    ~SlowHandshakeServer();
    SlowHandshakeServer(const SlowHandshakeServer&) = delete;
    SlowHandshakeServer& operator=(const SlowHandshakeServer&) = delete;

    // "ws://<host>:<port>/api/sync", or wss.
    std::string sync_url(const std::string& host = "127.0.0.1") const;

    // Waits until the newest connection has reached `step`; fails the test
    // when it does not within the loopback server's patience.
    void wait_until(Step step);
    // Lets the connection that is held go on to its next step.
    void proceed();

    class Server;

private:
    explicit SlowHandshakeServer(std::unique_ptr<Server> server);
    std::unique_ptr<Server> server_;
};

}  // namespace tidewell::test
