/*
 * Serves loopback WebSocket connections whose opening handshake advances only when the test allows
 * it. Each accepted socket runs `serve` on the loopback thread, which may do a TLS handshake, then
 * reads the upgrade request, accepts it, and reads and discards frames until the client leaves.
 * With `hold` set, `pass_gate` parks the coroutine before the TLS handshake and before the upgrade
 * answer until `proceed` grants a permit. Progress goes through the loopback server's lock for the
 * newest connection only, and `wait_until` blocks the test's thread on it.
 */
#include "support/deployment/SlowHandshakeServer.h"

#include "support/deployment/LoopbackServer.h"

#include "deployment/ServerWebSocket.h"
#include "platform/async/UseTuple.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace tidewell::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;
using deployment::PlainTransport;
using deployment::ServerWebSocket;
using deployment::TlsTransport;

class SlowHandshakeServer::Server final {
public:
    explicit Server(Options options) : hold_(options.hold), gate_(loopback_.io()) {
        if (options.tls) {
            tls_.emplace(asio::ssl::context::tls_server);
            tls_->use_certificate_chain(asio::buffer(options.tls->server_certificate_pem));
            tls_->use_private_key(asio::buffer(options.tls->server_private_key_pem), asio::ssl::context::pem);
        }
        // Started last, after `tls_` is set, because `serve` reads `tls_` on the server's thread.
        loopback_.start([this](tcp::socket socket) { return serve(std::move(socket)); });
    }

    // Stopped explicitly because `gate_` is declared after `loopback_` and so is destroyed first;
    // a coroutine still waiting on it would otherwise outlive it.
    ~Server() { loopback_.stop(); }

    std::string sync_url(const std::string& host) const {
        return std::string(tls_ ? "wss" : "ws") + "://" + host + ":" + std::to_string(loopback_.port()) + "/api/sync";
    }

    void wait_until(Step step) {
        // Relies on the enum's order, so waiting for `tls_done` also passes at
        // `upgrade_requested`. A newer connection resets the step to `accepted`, which can lower
        // it again.
        loopback_.wait_for([&] { return newest_step_ >= step; }, "the handshake step " + std::to_string(int(step)));
    }

    void proceed() {
        loopback_.on_server([this] {
            // Cancelling wakes every waiting coroutine, but each one rechecks `permits_`, so one
            // call lets exactly one held step through. A wss connection passes the gate twice and
            // needs two calls.
            ++permits_;
            gate_.cancel();
        });
    }

private:
    asio::awaitable<void> serve(tcp::socket socket) {
        int connection = 0;
        loopback_.report([&] {
            connection = ++connection_count_;
            newest_step_ = Step::accepted;
        });
        // Only the newest connection moves `newest_step_`, so an older, slower connection cannot
        // overwrite a newer one's progress.
        const auto reach = [&](Step step) {
            loopback_.report([&] {
                if (connection == connection_count_) newest_step_ = step;
            });
        };
        if (tls_) {
            ServerWebSocket<TlsTransport> stream(std::move(socket), *tls_);
            // Holding here stalls the client's TLS handshake itself, before any bytes of it are
            // answered.
            co_await pass_gate();
            if (co_await stream.handshake_tls()) co_return;  // a client that refused the certificate
            reach(Step::tls_done);
            co_await answer_upgrade(stream, reach);
        } else {
            ServerWebSocket<PlainTransport> stream(std::move(socket));
            co_await answer_upgrade(stream, reach);
        }
    }

    template <typename Transport, typename Reach>
    asio::awaitable<void> answer_upgrade(ServerWebSocket<Transport>& stream, const Reach& reach) {
        beast::flat_buffer buffer;
        typename ServerWebSocket<Transport>::Request request;
        if (co_await stream.read_request(buffer, request)) co_return;
        reach(Step::upgrade_requested);
        co_await pass_gate();
        if (co_await stream.accept(request, {})) co_return;
        reach(Step::open);
        // Keeps the open connection held until the client closes it or a read fails; the frames
        // are dropped.
        for (;;) {
            beast::flat_buffer message;
            if (co_await stream.read(message)) co_return;
        }
    }

    asio::awaitable<void> pass_gate() {
        if (!hold_) co_return;
        while (permits_ == 0) {
            // The timer never expires on its own and is only woken by the cancel in `proceed`.
            gate_.expires_at(asio::steady_timer::time_point::max());
            co_await gate_.async_wait(platform::useTuple);
        }
        --permits_;
    }

    const bool hold_;
    std::optional<asio::ssl::context> tls_;
    // Touched on the server's thread only.
    unsigned permits_ = 0;
    // Guarded by the loopback server's lock.
    int connection_count_ = 0;
    Step newest_step_ = Step::none;
    LoopbackServer loopback_;  // last: its thread stops before the rest goes
    asio::steady_timer gate_;
};

std::unique_ptr<SlowHandshakeServer> SlowHandshakeServer::start(Options options) {
    return std::unique_ptr<SlowHandshakeServer>(new SlowHandshakeServer(std::make_unique<Server>(std::move(options))));
}

SlowHandshakeServer::SlowHandshakeServer(std::unique_ptr<Server> server) : server_(std::move(server)) {}
SlowHandshakeServer::~SlowHandshakeServer() = default;

std::string SlowHandshakeServer::sync_url(const std::string& host) const {
    return server_->sync_url(host);
}
void SlowHandshakeServer::wait_until(Step step) {
    server_->wait_until(step);
}
void SlowHandshakeServer::proceed() {
    server_->proceed();
}

}  // namespace tidewell::test
