#include "support/deployment/StallingRelay.h"

#include "support/deployment/LoopbackServer.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>

#include <array>

namespace tidewell::test {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Small enough that a client's large write backs up soon after the relay
// stops reading; the kernel would otherwise grow the buffer to megabytes.
constexpr int receive_buffer_bytes = 16 * 1024;

struct Connection {
    tcp::socket client;
    tcp::socket server;
    int number = 0;
};

}  // namespace

class StallingRelay::Relay final {
public:
    explicit Relay(std::uint16_t server_port) : server_port_(server_port), loopback_(receive_buffer_bytes) {
        loopback_.start([this](tcp::socket socket) { return relay(std::move(socket)); });
    }

    ~Relay() { loopback_.stop(); }

    std::string address() const { return "127.0.0.1:" + std::to_string(loopback_.port()); }

    void stall() {
        loopback_.report([this] { stalled_connection_ = connection_count_; });
    }

    // The client first builds its frame, and one large enough to fill the
    // socket buffers takes a sanitized client on a busy machine longer than
    // any fixed patience (measured: 15 to over 20 seconds for 8 MiB).
    void wait_until_client_is_held() {
        loopback_.wait_without_deadline_for([this] { return client_is_held_; });
    }

private:
    asio::awaitable<void> relay(tcp::socket client) {
        tcp::socket server(client.get_executor());
        const tcp::endpoint server_endpoint(asio::ip::address_v4::loopback(), server_port_);
        if (auto [error] = co_await server.async_connect(server_endpoint, use_tuple); error) co_return;
        auto connection = std::make_shared<Connection>(Connection{std::move(client), std::move(server)});
        loopback_.report([&] { connection->number = ++connection_count_; });
        asio::co_spawn(loopback_.io(), pump_to_client(connection), asio::detached);
        co_await pump_to_server(connection);
    }

    asio::awaitable<void> pump_to_server(std::shared_ptr<Connection> connection) {
        std::array<char, 16 * 1024> buffer;
        for (;;) {
            auto [read_error, size] = co_await connection->client.async_read_some(asio::buffer(buffer), use_tuple);
            if (read_error) break;
            bool stalled = false;
            loopback_.report([&] {
                stalled = stalled_connection_ == connection->number;
                if (stalled) client_is_held_ = true;
            });
            // The connection stays open, unread, until the client gives up.
            if (stalled) co_return;
            if (auto [error, written] =
                    co_await asio::async_write(connection->server, asio::buffer(buffer, size), use_tuple);
                error) {
                break;
            }
        }
        close(*connection);
    }

    asio::awaitable<void> pump_to_client(std::shared_ptr<Connection> connection) {
        std::array<char, 16 * 1024> buffer;
        for (;;) {
            auto [read_error, size] = co_await connection->server.async_read_some(asio::buffer(buffer), use_tuple);
            if (read_error) break;
            if (auto [error, written] =
                    co_await asio::async_write(connection->client, asio::buffer(buffer, size), use_tuple);
                error) {
                break;
            }
        }
        close(*connection);
    }

    static void close(Connection& connection) {
        boost::system::error_code ignored;
        connection.client.close(ignored);
        connection.server.close(ignored);
    }

    const std::uint16_t server_port_;
    // Guarded by the loopback server's lock.
    int connection_count_ = 0;
    int stalled_connection_ = 0;
    bool client_is_held_ = false;
    LoopbackServer loopback_;  // last: its thread stops before the rest goes
};

std::unique_ptr<StallingRelay> StallingRelay::start(const std::string& server_url) {
    const auto port = static_cast<std::uint16_t>(std::stoi(server_url.substr(server_url.rfind(':') + 1)));
    return std::unique_ptr<StallingRelay>(new StallingRelay(std::make_unique<Relay>(port)));
}

StallingRelay::StallingRelay(std::unique_ptr<Relay> relay) : relay_(std::move(relay)) {}
StallingRelay::~StallingRelay() = default;

std::string StallingRelay::url() const {
    return "http://" + relay_->address();
}
std::string StallingRelay::sync_url() const {
    return "ws://" + relay_->address() + "/api/sync";
}
void StallingRelay::stall() {
    relay_->stall();
}
void StallingRelay::wait_until_client_is_held() {
    relay_->wait_until_client_is_held();
}

}  // namespace tidewell::test
