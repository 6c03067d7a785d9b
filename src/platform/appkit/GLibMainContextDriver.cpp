/*
 * Drives a GLib main context from the main actor's io_context. A shared Pump prepares and queries
 * the context. It then either posts an immediate iteration or waits on GLib's descriptors and
 * timeout through Asio. Each wake-up checks, dispatches and arms again. A round counter ties each
 * queued callback to the round that made it, so wake-ups from an earlier round or after stop do
 * nothing. The driver owns the Pump, and callbacks hold it only weakly.
 */
#include "platform/appkit/GLibMainContextDriver.h"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

namespace tidewell::platform {

// One round is prepare, query, wait (through Asio), check and dispatch. The
// context is created with ownerless polling, so a source attached from this
// thread wakes the wait too, not only one attached from another thread.
class GLibMainContextDriver::Pump : public std::enable_shared_from_this<Pump> {
public:
    explicit Pump(boost::asio::io_context& io)
        : io_(io),
          context_(g_main_context_new_with_flags(G_MAIN_CONTEXT_FLAGS_OWNERLESS_POLLING)),
          timer_(io) {
        // Makes this thread the context's owner, so prepare, check and dispatch may be called
        // here; the destructor releases it.
        g_main_context_acquire(context_);
    }
    Pump(const Pump&) = delete;
    Pump& operator=(const Pump&) = delete;
    ~Pump() {
        g_main_context_release(context_);
        g_main_context_unref(context_);
    }

    GMainContext* context() const { return context_; }
    bool dispatching() const { return dispatching_; }

    void arm() {
        gint timeout = -1;
        const bool ready = g_main_context_prepare(context_, &priority_);
        // When the buffer is too small, GLib returns the count it needs, and the query is repeated
        // with that room. For example, 0 slots with 3 needed resizes to 3 and queries again.
        gint count = g_main_context_query(context_, priority_, &timeout, fds_.data(), static_cast<gint>(fds_.size()));
        if (static_cast<std::size_t>(count) > fds_.size()) {
            fds_.resize(static_cast<std::size_t>(count));
            count = g_main_context_query(context_, priority_, &timeout, fds_.data(), count);
        }
        fds_.resize(static_cast<std::size_t>(count));
        // Posting instead of calling iterate directly stops arm and iterate from recursing into
        // each other while sources stay ready.
        if (ready || timeout == 0 || pollNow() > 0) {
            boost::asio::post(io_, [weak = weak_from_this(), round = round_] {
                if (const auto self = weak.lock(); self && self->round_ == round) self->iterate();
            });
            return;
        }
        waitForEvents(timeout);
    }

    void stop() {
        stopped_ = true;
        ++round_;
        releaseWatches();
        timer_.cancel();
    }

private:
    auto wake() {
        return [weak = weak_from_this(), round = round_](const boost::system::error_code& error) {
            const auto self = weak.lock();
            // The first descriptor or timer to fire ends the round, because iterate bumps round_.
            // Others already queued are then ignored, as are the aborts caused by cancel and
            // release.
            if (!self || self->round_ != round || error == boost::asio::error::operation_aborted) return;
            self->releaseWatches();
            self->timer_.cancel();
            self->iterate();
        };
    }

    void waitForEvents(gint timeout) {
        // GLib may list one descriptor twice with different events; epoll takes each once.
        std::map<int, gushort> events;
        for (const auto& fd : fds_) events[fd.fd] |= fd.events;
        for (const auto& [fd, wanted] : events) {
            auto& watch = watches_.emplace_back(std::make_unique<boost::asio::posix::stream_descriptor>(io_, fd));
            if (wanted & (G_IO_IN | G_IO_PRI | G_IO_HUP | G_IO_ERR))
                watch->async_wait(boost::asio::posix::stream_descriptor::wait_read, wake());
            if (wanted & G_IO_OUT) watch->async_wait(boost::asio::posix::stream_descriptor::wait_write, wake());
        }
        // A timeout of -1 means no deadline, so only descriptors can wake the pump.
        if (timeout > 0) {
            timer_.expires_after(std::chrono::milliseconds(timeout));
            timer_.async_wait(wake());
        }
    }

    void iterate() {
        ++round_;
        pollNow();
        // check reads the revents that pollNow just filled in fds_.
        if (g_main_context_check(context_, priority_, fds_.data(), static_cast<gint>(fds_.size()))) {
            // While callbacks run, the context is the thread default, so GLib operations they
            // start report back here.
            const DefaultContextScope scope(context_);
            dispatching_ = true;
            g_main_context_dispatch(context_);
            dispatching_ = false;
        }
        // A callback may have ended the driver; the pump outlives it only to unwind.
        if (!stopped_) arm();
    }

    gint pollNow() { return g_poll(fds_.data(), static_cast<guint>(fds_.size()), 0); }

    // The descriptors belong to GLib: they are handed back, never closed.
    void releaseWatches() {
        for (auto& watch : watches_) watch->release();
        watches_.clear();
    }

    boost::asio::io_context& io_;
    GMainContext* context_;
    boost::asio::steady_timer timer_;
    std::vector<GPollFD> fds_;
    std::vector<std::unique_ptr<boost::asio::posix::stream_descriptor>> watches_;
    gint priority_ = 0;
    std::uint64_t round_ = 0;
    bool dispatching_ = false;
    bool stopped_ = false;
};

GLibMainContextDriver::GLibMainContextDriver(MainActor& mainActor)
    : pump_(std::make_shared<Pump>(mainActor.context())) {
    pump_->arm();
}

GLibMainContextDriver::~GLibMainContextDriver() {
    pump_->stop();
    // When destroyed from inside a callback, dispatch is already on the stack, so draining here
    // would re-enter it.
    if (pump_->dispatching()) return;
    const DefaultContextScope scope(context());
    // Non-blocking iterations run until nothing more is due.
    while (g_main_context_iteration(context(), FALSE)) {}
}

GMainContext* GLibMainContextDriver::context() const {
    return pump_->context();
}

}  // namespace tidewell::platform
