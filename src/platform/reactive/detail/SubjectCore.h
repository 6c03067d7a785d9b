/*
 * Subjects keep their subscribers here as shared entries: subscribe registers one and returns a
 * token whose callback marks it inactive and removes it, while send and complete copy or take the
 * entry list under the mutex and then call out without it. A value-holding core is built with a
 * value and a passthrough core with nullopt, and send only overwrites a value that exists. A
 * stored completion is final: later sends and completes return at once, and later subscribers get
 * the completion and an empty token.
 */
#pragma once

#include "platform/reactive/Cancellable.h"
#include "platform/reactive/Subscriber.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tidewell::platform::detail {

// The shared state behind every subject: its subscribers, its completion and,
// for subjects that hold one, its current value. Sends may come from any thread;
// no lock is held while a subscriber runs, so a subscriber may subscribe, cancel,
// send or release the subject from inside its callback.
template <class T, class Failure>
class SubjectCore final : public std::enable_shared_from_this<SubjectCore<T, Failure>> {
public:
    explicit SubjectCore(std::optional<T> currentValue) : currentValue_(std::move(currentValue)) {}

    Cancellable subscribe(Subscriber<T, Failure> subscriber) {
        auto entry = std::make_shared<Entry>(std::move(subscriber));
        std::optional<T> initialValue;
        {
            std::unique_lock lock(mutex_);
            // A completed core stores no new entry; the lock is released before the callback so
            // the subscriber may re-enter this core.
            if (completion_) {
                auto completion = *completion_;
                lock.unlock();
                if (entry->subscriber.receiveCompletion) entry->subscriber.receiveCompletion(completion);
                return Cancellable{};
            }
            entries_.push_back(entry);
            initialValue = currentValue_;
        }
        // Both captures are weak, so cancelling after the core is gone, or after complete has
        // dropped the entry, does nothing.
        Cancellable token{[weakCore = this->weak_from_this(), weakEntry = std::weak_ptr(entry)] {
            if (auto cancelled = weakEntry.lock()) {
                cancelled->active = false;
                if (auto core = weakCore.lock()) core->remove(cancelled);
            }
        }};
        // A complete on another thread after registration clears active, so no initial value
        // follows a completion.
        if (initialValue && entry->active && entry->subscriber.receiveValue)
            entry->subscriber.receiveValue(*initialValue);
        return token;
    }

    void send(const T& value) {
        // Holding self keeps the core alive if a subscriber releases the subject's last owner
        // during the loop.
        const auto self = this->shared_from_this();
        std::vector<std::shared_ptr<Entry>> recipients;
        {
            std::lock_guard lock(mutex_);
            if (completion_) return;
            if (currentValue_) currentValue_ = value;
            // Delivery uses this snapshot: a subscriber added meanwhile waits for the next send,
            // and one cancelled meanwhile is skipped through active.
            recipients = entries_;
        }
        for (const auto& entry : recipients) {
            if (entry->active && entry->subscriber.receiveValue) entry->subscriber.receiveValue(value);
        }
    }

    void complete(const Completion<Failure>& completion) {
        const auto self = this->shared_from_this();
        std::vector<std::shared_ptr<Entry>> recipients;
        {
            std::lock_guard lock(mutex_);
            if (completion_) return;
            completion_.emplace(completion);
            recipients.swap(entries_);
        }
        for (const auto& entry : recipients) {
            // The exchange gives each entry at most one completion and skips entries already
            // cancelled.
            if (entry->active.exchange(false) && entry->subscriber.receiveCompletion) {
                entry->subscriber.receiveCompletion(completion);
            }
        }
    }

    T currentValue() const {
        std::lock_guard lock(mutex_);
        // Precondition: the core holds a value, which a passthrough core never does.
        return *currentValue_;
    }

    // Without the lock: only for owners confined to one thread, such as `Published`.
    const T& currentValueOnOwningThread() const { return *currentValue_; }

private:
    struct Entry {
        explicit Entry(Subscriber<T, Failure> receiver) : subscriber(std::move(receiver)) {}
        Subscriber<T, Failure> subscriber;
        // Atomic because cancel and complete may clear it on other threads while a send reads it.
        std::atomic<bool> active{true};
    };

    void remove(const std::shared_ptr<Entry>& entry) {
        std::lock_guard lock(mutex_);
        std::erase(entries_, entry);
    }

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    std::optional<T> currentValue_;
    std::optional<Completion<Failure>> completion_;
};

}  // namespace tidewell::platform::detail
