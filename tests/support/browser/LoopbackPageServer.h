#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::testing {

// Serves a small page for every request on loopback and remembers each
// request's host and target; a target "/redirect/<address>" is sent on to
// <address>. It speaks no TLS: a TLS connection is remembered
// by which of `tlsHosts` its greeting names in the clear, then closed, which
// is enough to see where the browser went.
class LoopbackPageServer final {
public:
    LoopbackPageServer(boost::asio::io_context& context, std::vector<std::string> tlsHosts);
    ~LoopbackPageServer();
    LoopbackPageServer(const LoopbackPageServer&) = delete;
    LoopbackPageServer& operator=(const LoopbackPageServer&) = delete;

    static constexpr std::string_view redirectPrefix = "/redirect/";

    unsigned short port() const { return acceptor_.local_endpoint().port(); }
    bool received(std::string_view host, std::string_view target) const;
    bool receivedSecureConnection(std::string_view host) const { return received(host, "(TLS)"); }
    // Requests for `host` whose target begins with `targetPrefix`; with no
    // prefix, TLS connections to it count too.
    std::size_t requestsTo(std::string_view host, std::string_view targetPrefix = "") const;

    // Requests for `host` whose target begins with `targetPrefix` are
    // remembered at once but answered only once released: a load kept under
    // way for as long as a test needs.
    void hold(std::string_view host, std::string_view targetPrefix);
    void release();

private:
    boost::asio::awaitable<void> accept();
    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket);

    boost::asio::ip::tcp::acceptor acceptor_;
    const std::vector<std::string> tlsHosts_;
    // "<host> <target>" each.
    std::vector<std::string> requests_;
    // "<host> <target prefix>", or empty.
    std::string held_;
    // Never fires: a held answer waits on it until it is cancelled.
    boost::asio::steady_timer releaseSignal_;
};

}  // namespace tidewell::testing
