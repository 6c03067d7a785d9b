#pragma once

#include "platform/async/WakeSignal.h"

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <expected>
#include <memory>
#include <mutex>
#include <optional>

namespace tidewell::platform {

// A value set once by the first initialisation that succeeds. Concurrent
// callers wait for the one running; when it fails or is abandoned, the next
// waiter runs its own.
template <typename T>
class AsyncOnceCell final {
public:
    AsyncOnceCell() = default;
    AsyncOnceCell(const AsyncOnceCell&) = delete;
    AsyncOnceCell& operator=(const AsyncOnceCell&) = delete;

    // The value, or null while none is set. The pointer stays valid as long
    // as the cell.
    T* get() {
        std::lock_guard lock(mutex_);
        return value_ ? &*value_ : nullptr;
    }

    // `initialise` is a callable returning awaitable<std::expected<T, E>>.
    template <typename E, typename Initialise>
    boost::asio::awaitable<std::expected<T*, E>> getOrTryInit(Initialise initialise) {
        // Once set, as on nearly every call, no wait is ever needed.
        if (auto* value = get()) co_return value;
        auto signal = std::make_shared<WakeSignal>(co_await boost::asio::this_coro::executor);
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (value_) co_return &*value_;
                if (!initialising_) {
                    initialising_ = true;
                    break;
                }
                waiting_.add(signal);
            }
            co_await signal->wait();
        }
        // Also runs when the initialisation throws or its task is aborted.
        const InitialisationTurn turn(*this);
        auto result = co_await initialise();
        if (!result) co_return std::unexpected(std::move(result.error()));
        std::lock_guard lock(mutex_);
        value_.emplace(std::move(*result));
        co_return &*value_;
    }

private:
    class InitialisationTurn final {
    public:
        explicit InitialisationTurn(AsyncOnceCell& cell) : cell_(cell) {}
        InitialisationTurn(const InitialisationTurn&) = delete;
        InitialisationTurn& operator=(const InitialisationTurn&) = delete;
        ~InitialisationTurn() {
            std::lock_guard lock(cell_.mutex_);
            cell_.initialising_ = false;
            cell_.waiting_.wakeAll();
        }

    private:
        AsyncOnceCell& cell_;
    };

    std::mutex mutex_;
    std::optional<T> value_;
    bool initialising_ = false;
    WaitingTasks waiting_;
};

}  // namespace tidewell::platform
