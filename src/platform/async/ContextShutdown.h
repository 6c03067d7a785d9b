#pragma once

#include <boost/asio/execution_context.hpp>

#include <atomic>
#include <memory>

namespace tidewell::platform {

// Says whether an execution context has begun to shut down, destroying the
// tasks still pending on it. Asio's services abandon their pending operations
// then without marking them, so a send made from a task being destroyed would
// complete an operation that no longer exists, or destroy a waiter inline
// while the sender holds its channel's lock. Channels refuse sends once the
// flag is up. An owner that tears the context down raises it first
// (`begin`); otherwise it rises when this service shuts down.
class ContextShutdown final : public boost::asio::execution_context::service {
public:
    using key_type = ContextShutdown;
    static inline boost::asio::execution_context::id id;

    explicit ContextShutdown(boost::asio::execution_context& context) : service(context) {}

    std::shared_ptr<const std::atomic<bool>> flag() const { return flag_; }

    void begin() { *flag_ = true; }

private:
    void shutdown() override { *flag_ = true; }

    const std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace tidewell::platform
