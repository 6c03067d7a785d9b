#include "platform/async/Runtime.h"

#include "platform/async/ContextShutdown.h"
#include "platform/async/ReactorDescriptor.h"
#include "platform/async/ThreadPool.h"

#include <boost/asio/defer.hpp>
#include <boost/asio/detail/executor_function.hpp>
#include <boost/asio/execution/blocking.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace tidewell::platform {

namespace {

namespace asio = boost::asio;
// Work handed in within a turn that runs before the reactor is polled again.
constexpr int readyBatchLimit = 256;

// The loop's io_context, through which its executors reach the loop: an
// executor of one pointer, even wrapped in a strand, is held inside an
// any_io_executor, where a larger one is copied to the heap each time a
// property is required of it, which every asynchronous operation does.
struct LoopContext : asio::io_context {
    explicit LoopContext(Runtime::Loop& owner) : loop(owner) {}
    Runtime::Loop& loop;
};

}  // namespace

// The loop's io_context is run by the pool's runtime loop in turns
// ("drives"): a turn runs every handler that is ready, then returns. A turn is
// due when the reactor has events (the runtime loop watches its descriptor) or
// when work is handed in from outside a turn (the executor below asks for
// one). Every turn runs on that one thread, so a turn never waits for another
// to end there.
struct Runtime::Loop : std::enable_shared_from_this<Runtime::Loop> {
    Loop()
        : context(std::make_unique<LoopContext>(*this)),
          work(asio::make_work_guard(*context)),
          reactorWatch(ThreadPool::shared().runtimeLoop(), duplicateReactorDescriptor(*context)) {}

    // Asks the runtime loop for a turn, unless one is already queued. The
    // caller holds the loop. Asked from the runtime loop itself (in another
    // runtime's turn), the turn follows its current work without a wake-up.
    void schedule() {
        if (driveQueued.exchange(true)) return;
        asio::defer(ThreadPool::shared().runtimeLoop(), [self = shared_from_this()] {
            self->driveQueued = false;
            self->drive();
        });
    }

    // Waits for the reactor's next events. Arming the wait modifies the
    // descriptor's entry in the runtime loop's epoll, which reports it at once
    // when it is already readable, so events that came since the last turn
    // are not missed.
    void watch() {
        std::lock_guard lock(mutex);
        if (retired) return;
        reactorWatch.async_wait(asio::posix::descriptor_base::wait_read,
                                [self = shared_from_this()](const boost::system::error_code& error) {
                                    if (error) return;
                                    self->drive();
                                    self->watch();
                                });
    }

    void drive() {
        {
            std::lock_guard lock(mutex);
            if (retired) return;
            ++activeDrives;
        }
        context->poll();
        bool endsHere = false;
        {
            std::lock_guard lock(mutex);
            if (--activeDrives == 0 && retired) {
                endsHere = endWithLastTurn;
                drivesEnded.notify_all();
            }
        }
        if (endsHere) end();
    }

    // Stops the loop. From outside the loop, waits for the turns under way
    // and ends it here; from inside one of its turns (which cannot wait for
    // itself), the last turn under way ends it.
    void retire(bool fromOwnTurn) {
        std::unique_lock lock(mutex);
        retired = true;
        work.reset();
        context->stop();
        boost::system::error_code ignored;
        reactorWatch.close(ignored);
        if (fromOwnTurn) {
            endWithLastTurn = true;
            return;
        }
        drivesEnded.wait(lock, [this] { return activeDrives == 0; });
        lock.unlock();
        end();
    }

    // Queues work that one of the loop's own handlers hands in to run later.
    // The io_context polls its reactor, a system call, before every handler
    // that was posted after the poll: a task that resumes another hands
    // the work on many times per request. These run together in one handler
    // instead, in the order they came.
    void runSoon(asio::detail::executor_function function) {
        {
            std::lock_guard lock(readyMutex);
            ready.push_back(std::move(function));
            if (std::exchange(readyQueued, true)) return;
        }
        asio::post(*context, [this] { runReady(); });
    }

    void runReady() {
        // Should one throw, the work after it still runs, in a handler of its own.
        struct Requeue {
            Loop& loop;
            ~Requeue() {
                if (std::uncaught_exceptions() > 0) asio::post(*loop.context, [&loop = loop] { loop.runReady(); });
            }
        } requeue{*this};
        // Tasks that keep handing work to each other still let the reactor
        // run now and then.
        for (int left = readyBatchLimit; left > 0; --left) {
            std::optional<asio::detail::executor_function> next;
            {
                std::lock_guard lock(readyMutex);
                // A task that released the runtime stops it: what is left goes
                // with the loop's end, unrun, as its other pending tasks do.
                if (ready.empty() || context->stopped()) {
                    readyQueued = false;
                    return;
                }
                next.emplace(std::move(ready.front()));
                ready.pop_front();
            }
            (*next)();
        }
        asio::post(*context, [this] { runReady(); });
    }

    // Destroys the pending tasks while the loop's services still exist.
    void end() {
        asio::use_service<ContextShutdown>(*context).begin();
        // Destroying a task may hand in more work: it is destroyed too.
        for (;;) {
            std::deque<asio::detail::executor_function> left;
            {
                std::lock_guard lock(readyMutex);
                left.swap(ready);
            }
            if (left.empty()) break;
        }
        context.reset();
    }

    std::unique_ptr<LoopContext> context;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    asio::posix::stream_descriptor reactorWatch;
    std::atomic<bool> driveQueued{false};
    std::mutex mutex;
    std::condition_variable drivesEnded;
    int activeDrives = 0;
    bool retired = false;
    bool endWithLastTurn = false;
    std::mutex readyMutex;
    std::deque<asio::detail::executor_function> ready;
    bool readyQueued = false;
};

namespace {

// The loop's own executor, which asks for a turn whenever work arrives from
// outside one; work handed in during a turn runs in that turn.
template <typename Inner>
class DrivenExecutor {
public:
    explicit DrivenExecutor(Inner inner) noexcept : inner_(std::move(inner)) {}

    template <typename Function>
    void execute(Function&& function) const {
        if (inner_.running_in_this_thread()) {
            if (asio::query(inner_, asio::execution::blocking) == asio::execution::blocking.never) {
                loop().runSoon(
                    asio::detail::executor_function(std::forward<Function>(function), std::allocator<void>()));
            } else {
                inner_.execute(std::forward<Function>(function));
            }
            return;
        }
        // The work may release the runtime's last owner, and so end the loop,
        // before it has been handed in here.
        const auto held = loop().weak_from_this().lock();
        inner_.execute(std::forward<Function>(function));
        if (held) held->schedule();
    }

    template <typename Property>
    auto query(const Property& property) const noexcept(noexcept(asio::query(std::declval<const Inner&>(), property)))
        -> decltype(asio::query(std::declval<const Inner&>(), property)) {
        return asio::query(inner_, property);
    }

    template <typename Property>
    auto require(const Property& property) const
        -> DrivenExecutor<std::decay_t<decltype(asio::require(std::declval<const Inner&>(), property))>> {
        return DrivenExecutor<std::decay_t<decltype(asio::require(inner_, property))>>(asio::require(inner_, property));
    }

    friend bool operator==(const DrivenExecutor& left, const DrivenExecutor& right) noexcept {
        return left.inner_ == right.inner_;
    }
    friend bool operator!=(const DrivenExecutor& left, const DrivenExecutor& right) noexcept {
        return !(left == right);
    }

private:
    template <typename>
    friend class DrivenExecutor;

    Runtime::Loop& loop() const { return static_cast<LoopContext&>(inner_.context()).loop; }

    Inner inner_;
};

using RuntimeExecutor = DrivenExecutor<asio::io_context::executor_type>;
// What Asio keeps inside an any_io_executor rather than on the heap.
static_assert(sizeof(asio::strand<RuntimeExecutor>) <= sizeof(std::shared_ptr<void>) + sizeof(void*),
              "a task's strand fits inside an any_io_executor");

}  // namespace

Runtime::Runtime() : loop_(std::make_shared<Loop>()) {
    loop_->watch();
}

Runtime::~Runtime() {
    loop_->retire(runsInThisThread());
}

boost::asio::any_io_executor Runtime::executor() const {
    return RuntimeExecutor(loop_->context->get_executor());
}

bool Runtime::runsInThisThread() const {
    return loop_->context->get_executor().running_in_this_thread();
}

boost::asio::any_io_executor makeStrand(const boost::asio::any_io_executor& executor) {
    if (const auto* runtime = executor.target<RuntimeExecutor>()) return asio::strand<RuntimeExecutor>(*runtime);
    return asio::make_strand(executor);
}

}  // namespace tidewell::platform
