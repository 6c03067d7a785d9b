#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace tidewell::test {

// A listening socket on 127.0.0.1 served by a thread of its own, for test
// servers that misbehave on purpose. The owner's state lives on that thread;
// what tests wait for is published through `report` and `wait_for`.
class LoopbackServer final {
public:
    static constexpr std::chrono::seconds patience{20};

    // A `receive_buffer_bytes` above zero fixes the accepted sockets' receive
    // buffers, so a server that stops reading holds back its client early.
    explicit LoopbackServer(int receive_buffer_bytes = 0) {
        acceptor_.open(boost::asio::ip::tcp::v4());
        acceptor_.set_option(boost::asio::ip::tcp::acceptor::reuse_address(true));
        if (receive_buffer_bytes > 0) {
            acceptor_.set_option(boost::asio::socket_base::receive_buffer_size(receive_buffer_bytes));
        }
        acceptor_.bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
    }

    // Stops the thread first: what `accept_loop` started may refer to its owner.
    ~LoopbackServer() { stop(); }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const { return port_; }
    boost::asio::io_context& io() { return io_; }

    // Runs `on_connection` on the server's thread for every accepted socket.
    void start(std::function<boost::asio::awaitable<void>(boost::asio::ip::tcp::socket)> on_connection) {
        boost::asio::co_spawn(io_, accept_loop(std::move(on_connection)), boost::asio::detached);
        thread_ = std::thread([this] { io_.run(); });
    }

    void stop() {
        if (!thread_.joinable()) return;
        boost::asio::post(io_, [this] { io_.stop(); });
        thread_.join();
    }

    // Runs `step` on the server's thread and waits for it.
    template <typename Step>
    void on_server(Step step) {
        std::packaged_task<void()> task(std::move(step));
        auto done = task.get_future();
        boost::asio::post(io_, [&task] { task(); });
        done.get();
    }

    // Changes what tests can wait for, from any thread.
    void report(const std::function<void()>& change) {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }

    // Waits until `condition` holds; fails the test after `patience`.
    void wait_for(const std::function<bool()>& condition, const std::string& what) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, patience, condition)) throw std::runtime_error("never happened: " + what);
    }

    // Waits until `condition` holds, with no patience of its own: for what
    // follows work of the client's whose length grows with the machine's load.
    // The test's own time limit stands in for one.
    void wait_without_deadline_for(const std::function<bool()>& condition) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, condition);
    }

private:
    boost::asio::awaitable<void> accept_loop(
        std::function<boost::asio::awaitable<void>(boost::asio::ip::tcp::socket)> on_connection) {
        for (;;) {
            auto socket = co_await acceptor_.async_accept(boost::asio::use_awaitable);
            boost::asio::co_spawn(io_, on_connection(std::move(socket)), boost::asio::detached);
        }
    }

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_{io_};
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
};

}  // namespace tidewell::test
