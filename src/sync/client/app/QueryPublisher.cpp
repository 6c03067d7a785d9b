/*
 * Keeps one subscriber's phase under a mutex, so that goLive, end and cancel, called from
 * different threads, agree on whether the core handle and the attachment still need cancelling.
 */
#include "sync/client/app/QueryPublisher.h"

namespace tidewell::sync {

void QueryLink::goLive(std::shared_ptr<SubscriptionHandle> handle,
                       const std::function<platform::Cancellable()>& attach) {
    {
        std::lock_guard lock(mutex_);
        // A cancel that came before the outcome left the phase cancelled, so the link never
        // attaches.
        if (phase_ != Phase::starting) return;
        phase_ = Phase::live;
        handle_ = std::move(handle);
    }
    // Without the lock: attaching may deliver a failure, which ends the link.
    auto attachment = attach();
    std::unique_lock lock(mutex_);
    // A cancel that ran while attach was outside the lock found no attachment yet, so the new one
    // is cancelled here.
    if (phase_ == Phase::cancelled) {
        lock.unlock();
        attachment.cancel();
        return;
    }
    attachment_ = std::move(attachment);
}

void QueryLink::end() {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::live) phase_ = Phase::ended;
}

void QueryLink::cancel() {
    std::shared_ptr<SubscriptionHandle> handle;
    platform::Cancellable attachment;
    {
        std::lock_guard lock(mutex_);
        // Only a live link cancels the core handle; after end or a second cancel it is left alone.
        if (phase_ == Phase::live) handle = handle_;
        phase_ = Phase::cancelled;
        attachment = std::move(attachment_);
    }
    attachment.cancel();
    if (handle) handle->cancel();
}

bool QueryLink::isCancelled() {
    std::lock_guard lock(mutex_);
    return phase_ == Phase::cancelled;
}

}  // namespace tidewell::sync
