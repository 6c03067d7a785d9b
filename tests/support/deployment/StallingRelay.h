#pragma once

#include <memory>
#include <string>

namespace tidewell::test {

// Relays TCP connections on loopback to a server's port, and can make the
// newest one stop reading what its client sends, as a server that stops
// reading would: the client's writes back up while the server's frames still
// reach it. Connections made afterwards flow again.
class StallingRelay final {
public:
    // Relays to the server of `server_url`, "<scheme>://127.0.0.1:<port>".
    static std::unique_ptr<StallingRelay> start(const std::string& server_url);
    ~StallingRelay();
    StallingRelay(const StallingRelay&) = delete;
    StallingRelay& operator=(const StallingRelay&) = delete;

    // "http://127.0.0.1:<port>", a deployment URL that leads to the server.
    std::string url() const;
    // "ws://127.0.0.1:<port>/api/sync".
    std::string sync_url() const;

    // The newest connection reads nothing from its client after the bytes
    // already relayed.
    void stall();
    // Waits until the client of the stalled connection has sent bytes that
    // stay unread: its write has begun and cannot finish. No deadline: the
    // test's own time limit stands in for one.
    void wait_until_client_is_held();

    class Relay;

private:
    explicit StallingRelay(std::unique_ptr<Relay> relay);
    std::unique_ptr<Relay> relay_;
};

}  // namespace tidewell::test
