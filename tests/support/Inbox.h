#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace tidewell::testing {

// Items handed over from other threads, taken by the test in order. A take
// that finds nothing within `patience` fails the test by throwing, so a
// broken client cannot hang a run.
template <typename T>
class Inbox final {
public:
    // Notifies under the lock: the taker may destroy the inbox as soon as it
    // has the item.
    void put(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        arrived_.notify_all();
    }

    T take(std::chrono::seconds patience = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, patience, [this] { return !items_.empty(); })) {
            throw std::runtime_error("nothing arrived in time");
        }
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<T> items_;
};

}  // namespace tidewell::testing
