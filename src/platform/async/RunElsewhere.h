#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/defer.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace tidewell::platform {

namespace detail {

// The callers on one execution context still waiting for work that runs
// elsewhere. When the context shuts down, each waiting caller is dropped
// there, while the context still exists: work that finishes later finds no
// caller, instead of resuming one on a context that is gone (a program may
// end its loop while a call is under way).
class WaitingCallers final : public boost::asio::execution_context::service {
public:
    using key_type = WaitingCallers;
    static inline boost::asio::execution_context::id id;

    struct Caller {
        virtual ~Caller() = default;
        virtual void drop() = 0;
    };

    explicit WaitingCallers(boost::asio::execution_context& context) : service(context) {}

    // False once the context has begun to shut down.
    bool add(const std::shared_ptr<Caller>& caller) {
        std::lock_guard lock(mutex_);
        if (shutDown_) return false;
        callers_.insert(caller);
        return true;
    }

    void remove(const std::shared_ptr<Caller>& caller) {
        std::lock_guard lock(mutex_);
        callers_.erase(caller);
    }

private:
    void shutdown() override {
        std::set<std::shared_ptr<Caller>> dropped;
        {
            std::lock_guard lock(mutex_);
            shutDown_ = true;
            dropped.swap(callers_);
        }
        for (const auto& caller : dropped) caller->drop();
    }

    std::mutex mutex_;
    bool shutDown_ = false;
    std::set<std::shared_ptr<Caller>> callers_;
};

// One caller's continuation. While it is held, the caller's context exists:
// its shutdown waits in `drop` for the lock that `resume` holds.
template <typename Handler, typename... Results>
class WaitingCaller final : public WaitingCallers::Caller,
                            public std::enable_shared_from_this<WaitingCaller<Handler, Results...>> {
public:
    WaitingCaller(Handler handler, WaitingCallers& callers) : handler_(std::move(handler)), callers_(&callers) {}

    // Resumes the caller on its own executor, unless it was dropped.
    void resume(Results... results) {
        std::lock_guard lock(mutex_);
        if (!handler_) return;
        auto executor = boost::asio::get_associated_executor(*handler_);
        // Resumed on the thread that finished the work when that thread runs
        // the caller's executor too, after that work, with no thread woken.
        boost::asio::defer(executor, [handler = std::move(*handler_), ... results = std::move(results)]() mutable {
            std::move(handler)(std::move(results)...);
        });
        handler_.reset();
        // Still listed until here, so a shutdown under way waits for the post.
        callers_->remove(this->shared_from_this());
    }

    // The work was destroyed unfinished: the caller goes, as it would have
    // with its own context.
    void abandon() {
        std::lock_guard lock(mutex_);
        if (!handler_) return;
        handler_.reset();
        callers_->remove(this->shared_from_this());
    }

    void drop() override {
        std::unique_lock lock(mutex_);
        std::optional<Handler> dropped = std::move(handler_);
        handler_.reset();
        lock.unlock();
    }

private:
    std::mutex mutex_;
    std::optional<Handler> handler_;
    WaitingCallers* callers_;
};

// Completes the work; resumes or abandons its caller exactly once.
template <typename Caller>
class CallerResumption final {
public:
    explicit CallerResumption(std::shared_ptr<Caller> caller) : caller_(std::move(caller)) {}
    CallerResumption(CallerResumption&&) noexcept = default;
    CallerResumption& operator=(CallerResumption&&) = delete;
    ~CallerResumption() {
        if (caller_) caller_->abandon();
    }

    template <typename... Results>
    void operator()(Results... results) {
        std::exchange(caller_, nullptr)->resume(std::move(results)...);
    }

private:
    std::shared_ptr<Caller> caller_;
};

template <typename T>
struct CompletionOf {
    using Signature = void(std::exception_ptr, T);
    template <typename Handler>
    using Caller = WaitingCaller<Handler, std::exception_ptr, T>;
};

template <>
struct CompletionOf<void> {
    using Signature = void(std::exception_ptr);
    template <typename Handler>
    using Caller = WaitingCaller<Handler, std::exception_ptr>;
};

}  // namespace detail

// Runs `task` on `where` and resumes the caller on its own executor with the
// task's result or exception. A caller whose context has shut down meanwhile
// is not resumed; it went with its context.
template <typename T>
boost::asio::awaitable<T> runElsewhere(boost::asio::any_io_executor where, boost::asio::awaitable<T> task) {
    return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&,
                                       typename detail::CompletionOf<T>::Signature>(
        [](auto handler, boost::asio::any_io_executor target, boost::asio::awaitable<T> work) {
            auto& callers = boost::asio::use_service<detail::WaitingCallers>(
                boost::asio::query(boost::asio::get_associated_executor(handler), boost::asio::execution::context));
            using Caller = typename detail::CompletionOf<T>::template Caller<decltype(handler)>;
            auto caller = std::make_shared<Caller>(std::move(handler), callers);
            if (!callers.add(caller)) return;
            boost::asio::co_spawn(target, std::move(work), detail::CallerResumption<Caller>(std::move(caller)));
        },
        boost::asio::use_awaitable, std::move(where), std::move(task));
}

}  // namespace tidewell::platform
