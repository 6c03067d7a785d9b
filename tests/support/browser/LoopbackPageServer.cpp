#include "support/browser/LoopbackPageServer.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace tidewell::testing {
namespace {

namespace asio = boost::asio;

// Errors come back as values, so a reset connection ends only its own coroutine quietly.
constexpr auto useTuple = asio::as_tuple(asio::use_awaitable);

// A TLS handshake record holding a whole client greeting.
bool isTlsGreeting(std::string_view bytes) {
    constexpr std::size_t recordHeader = 5;
    // A TLS record starts with type 0x16 (handshake), then a two-byte version and a two-byte
    // big-endian length. Bytes 0x01 0x00 give 256, so the whole record is 261 bytes. Until it has
    // all arrived this returns false and serve keeps reading.
    if (bytes.size() < recordHeader || bytes.front() != '\x16') return false;
    const auto length =
        static_cast<std::size_t>(static_cast<unsigned char>(bytes[3])) << 8 | static_cast<unsigned char>(bytes[4]);
    return bytes.size() >= recordHeader + length;
}

}  // namespace

// Port 0 lets the system choose a free port. releaseSignal_ expires at the latest possible time,
// so it only ever ends by being cancelled.
LoopbackPageServer::LoopbackPageServer(asio::io_context& context, std::vector<std::string> tlsHosts)
    : acceptor_(context, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      tlsHosts_(std::move(tlsHosts)),
      releaseSignal_(context, asio::steady_timer::time_point::max()) {
    asio::co_spawn(context, accept(), asio::detached);
}

// Closing the acceptor makes the pending accept fail, which ends the accept loop.
LoopbackPageServer::~LoopbackPageServer() {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
}

bool LoopbackPageServer::received(std::string_view host, std::string_view target) const {
    return std::ranges::find(requests_, fmt::format("{} {}", host, target)) != requests_.end();
}

std::size_t LoopbackPageServer::requestsTo(std::string_view host, std::string_view targetPrefix) const {
    const auto prefix = fmt::format("{} {}", host, targetPrefix);
    return static_cast<std::size_t>(
        std::ranges::count_if(requests_, [&](const std::string& request) { return request.starts_with(prefix); }));
}

void LoopbackPageServer::hold(std::string_view host, std::string_view targetPrefix) {
    held_ = fmt::format("{} {}", host, targetPrefix);
}

// held_ is cleared before the cancel, so every waiter that wakes sees no hold and stops waiting.
void LoopbackPageServer::release() {
    held_.clear();
    releaseSignal_.cancel();
}

asio::awaitable<void> LoopbackPageServer::accept() {
    for (;;) {
        auto [error, socket] = co_await acceptor_.async_accept(useTuple);
        if (error) co_return;
        asio::co_spawn(acceptor_.get_executor(), serve(std::move(socket)), asio::detached);
    }
}

asio::awaitable<void> LoopbackPageServer::serve(asio::ip::tcp::socket socket) {
    std::string head;
    std::array<char, 4096> chunk{};
    // Reads until the blank line that ends the head, or until 64 KiB have come in.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 64 * 1024) {
        const auto [error, count] = co_await socket.async_read_some(asio::buffer(chunk), useTuple);
        if (error) co_return;
        head.append(chunk.data(), count);
        if (isTlsGreeting(head)) {
            for (const auto& host : tlsHosts_) {
                if (head.find(host) != std::string::npos) requests_.push_back(fmt::format("{} (TLS)", host));
            }
            co_return;
        }
    }
    const auto firstSpace = head.find(' ');
    // From "GET /a HTTP/1.1" this takes "/a". From "Host: b.test:8080" the next lines take
    // "b.test:8080".
    const auto target = head.substr(firstSpace + 1, head.find(' ', firstSpace + 1) - firstSpace - 1);
    const auto hostStart = head.find("Host: ") + 6;
    const auto host = head.substr(hostStart, head.find("\r\n", hostStart) - hostStart);
    auto request = fmt::format("{} {}", host, target);
    requests_.push_back(request);
    while (!held_.empty() && request.starts_with(held_)) co_await releaseSignal_.async_wait(useTuple);
    if (target.starts_with(redirectPrefix)) {
        const auto redirect = fmt::format(
            "HTTP/1.1 302 Found\r\nLocation: {}\r\nContent-Length: 0\r\n"
            "Connection: close\r\n\r\n",
            target.substr(redirectPrefix.size()));
        co_await asio::async_write(socket, asio::buffer(redirect), useTuple);
        co_return;
    }
    // Content-Length matches the body: 19 bytes of title plus "Page!\n" makes 25.
    static constexpr std::string_view response =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 25\r\nConnection: close\r\n\r\n"
        "<title>Page</title>Page!\n";
    co_await asio::async_write(socket, asio::buffer(response), useTuple);
}

}  // namespace tidewell::testing
