#pragma once

#include <boost/asio/execution_context.hpp>

#include <memory>
#include <mutex>
#include <shared_mutex>

namespace tidewell::platform {

// Whether work may still be handed to an execution context. Closing waits
// for any hand-over under way on another thread, so nothing is queued while
// the context's services collect their queues; after it, every hand-over is
// refused.
class ContextGate final {
public:
    // Held for the whole hand-over; empty (false) once the gate is closed.
    using Pass = std::shared_lock<std::shared_mutex>;

    Pass enter() {
        Pass pass(mutex_);
        if (closed_) pass.unlock();
        return pass;
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }

private:
    std::shared_mutex mutex_;
    bool closed_ = false;
};

// Closes a context's gate when it begins to shut down, destroying the tasks
// still pending on it. Asio's services abandon their pending operations then
// without marking them, so a send made from a task being destroyed would
// complete an operation that no longer exists, or destroy a waiter inline
// while the sender holds its channel's lock; and a send from another thread
// could queue work as the services collect their queues. Channels hand items
// in only through the gate. An owner that tears the context down closes it
// first (`begin`); otherwise it closes when this service shuts down.
class ContextShutdown final : public boost::asio::execution_context::service {
public:
    using key_type = ContextShutdown;
    static inline boost::asio::execution_context::id id;

    explicit ContextShutdown(boost::asio::execution_context& context) : service(context) {}

    std::shared_ptr<ContextGate> gate() const { return gate_; }

    void begin() { gate_->close(); }

private:
    void shutdown() override { gate_->close(); }

    const std::shared_ptr<ContextGate> gate_ = std::make_shared<ContextGate>();
};

}  // namespace tidewell::platform
