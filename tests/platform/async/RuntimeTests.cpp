/*
 * Tests Runtime, an executor whose handlers run in turns on threads the test does not own,
 * together with the shared executor and ThreadPool. Promises carry results back to the test
 * thread, because the work runs elsewhere. DestructionWitness shows that a suspended coroutine
 * frame or a queued handler was destroyed, rather than left behind, when the runtime is released
 * from outside, from one of its own handlers, or with work still queued. Other cases cover timer
 * and socket wakeups, the order of nested posts, strands, progress while the shared pool is busy,
 * and a thread count that stays fixed however many runtimes exist.
 */
#include "platform/async/Runtime.h"

#include "platform/async/SharedExecutor.h"
#include "platform/async/ThreadPool.h"
#include "support/ProcessStatus.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/local/connect_pair.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tidewell::platform {
namespace {

namespace asio = boost::asio;

// Signals when the task holding it is destroyed without having finished.
struct DestructionWitness {
    // A shared promise, so the test can take the future before the witness is moved into a task.
    std::shared_ptr<std::promise<void>> destroyed = std::make_shared<std::promise<void>>();
    ~DestructionWitness() {
        if (destroyed) destroyed->set_value();
    }
    DestructionWitness() = default;
    // The move leaves the source's pointer null, so only the last holder sets the promise; a
    // second set_value would throw.
    DestructionWitness(DestructionWitness&& other) noexcept : destroyed(std::move(other.destroyed)) {}
};

asio::awaitable<void> waitForever(DestructionWitness) {
    // A deadline of time_point::max never comes, so only destroying the frame releases the
    // witness.
    asio::steady_timer never(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
    co_await never.async_wait(asio::use_awaitable);
}

asio::awaitable<void> fireAfter(std::chrono::milliseconds delay, std::promise<void>& fired) {
    asio::steady_timer timer(co_await asio::this_coro::executor, delay);
    co_await timer.async_wait(asio::use_awaitable);
    fired.set_value();
}

asio::awaitable<void> announceAndWaitForever(DestructionWitness witness, std::promise<void>& started) {
    // Signals that the frame exists and is running before the test releases the runtime.
    started.set_value();
    co_await waitForever(std::move(witness));
}

TEST(Runtime, RunsWorkOnlyInItsOwnTurns) {
    Runtime runtime;
    std::promise<bool> ranThere;
    // runsInThisThread is read inside the handler, where it must be true, and again on the test
    // thread, where it must be false.
    asio::post(runtime.executor(), [&] { ranThere.set_value(runtime.runsInThisThread()); });
    EXPECT_TRUE(ranThere.get_future().get());
    EXPECT_FALSE(runtime.runsInThisThread());
}

// Timers and sockets complete in the reactor, which no thread of the runtime's
// own waits on: the pool must notice their events.
TEST(Runtime, TimersAndSocketsWakeTheLoop) {
    Runtime runtime;
    std::promise<void> timerFired;
    // get blocks until the 5 ms timer fires through the runtime.
    asio::co_spawn(runtime.executor(), fireAfter(std::chrono::milliseconds(5), timerFired), asio::detached);
    timerFired.get_future().get();

    asio::local::stream_protocol::socket inside(runtime.executor());
    asio::local::stream_protocol::socket outside(runtime.executor());
    asio::local::connect_pair(inside, outside);
    std::promise<std::string> received;
    // Five bytes, the length of "hello", so async_read completes after the one write.
    std::string buffer(5, '\0');
    asio::async_read(inside, asio::buffer(buffer), [&](const boost::system::error_code& error, std::size_t) {
        received.set_value(error ? error.message() : buffer);
    });
    asio::write(outside, asio::buffer(std::string("hello")));
    EXPECT_EQ(received.get_future().get(), "hello");
}

TEST(Runtime, ReleasingItFromOutsideDestroysItsPendingTasksBeforeReturning) {
    auto runtime = std::make_unique<Runtime>();
    DestructionWitness witness;
    auto destroyed = witness.destroyed->get_future();
    std::promise<void> started;
    asio::co_spawn(runtime->executor(), announceAndWaitForever(std::move(witness), started), asio::detached);
    started.get_future().get();
    // Released from the test thread, the destructor must have destroyed the suspended frame by the
    // time it returns, so a zero wait already finds the future ready.
    runtime.reset();
    EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

TEST(Runtime, ReleasingTheLastOwnerFromOneOfItsOwnTasksEndsItAfterThatTask) {
    auto runtime = std::make_shared<Runtime>();
    DestructionWitness witness;
    auto destroyed = witness.destroyed->get_future();
    asio::co_spawn(runtime->executor(), waitForever(std::move(witness)), asio::detached);
    std::promise<void> released;
    const auto executor = runtime->executor();
    // The last owner is moved into the handler, so resetting it destroys the runtime from inside
    // its own turn; the witness is given up to 20 s because that teardown ends after the handler
    // returns.
    asio::post(executor, [owner = std::move(runtime), &released]() mutable {
        owner.reset();
        released.set_value();
    });
    released.get_future().get();
    EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// Work that the runtime's own handlers hand in runs together, outside the
// io_context's queue: it must keep its order, and go with the runtime.
TEST(Runtime, WorkHandedInByItsOwnHandlersRunsInOrder) {
    Runtime runtime;
    const auto executor = runtime.executor();
    std::vector<int> order;
    std::promise<void> done;
    asio::post(executor, [&] {
        asio::post(executor, [&] {
            order.push_back(1);
            // The outer handler queues 1's handler and then 2's, and 1's handler queues 3's behind
            // 2's, giving 1, 2, 3.
            asio::post(executor, [&] {
                order.push_back(3);
                done.set_value();
            });
        });
        asio::post(executor, [&] { order.push_back(2); });
    });
    done.get_future().get();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// A turn under way on another thread may still run it; otherwise it is
// destroyed with the runtime, not left behind.
TEST(Runtime, WorkHandedInByTheTaskThatReleasesItGoesWithIt) {
    auto runtime = std::make_shared<Runtime>();
    DestructionWitness witness;
    auto destroyed = witness.destroyed->get_future();
    std::promise<void> released;
    const auto executor = runtime->executor();
    asio::post(executor, [owner = std::move(runtime), witness = std::move(witness), &released, executor]() mutable {
        // The empty handler only owns the witness; whether another turn runs it or the runtime
        // destroys it, the witness is destroyed either way.
        asio::post(executor, [kept = std::move(witness)] {});
        owner.reset();
        released.set_value();
    });
    released.get_future().get();
    EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

// Released from one of its own tasks, a runtime runs nothing after that task:
// what its owner held may be gone by then.
TEST(Runtime, WorkQueuedBehindTheTaskThatReleasesItNeverRuns) {
    auto runtime = std::make_shared<Runtime>();
    DestructionWitness witness;
    auto destroyed = witness.destroyed->get_future();
    bool ranAfterRelease = false;
    const auto executor = runtime->executor();
    asio::post(executor, [&, owner = std::move(runtime), witness = std::move(witness)]() mutable {
        // The release is queued ahead of the handler that holds the witness; that handler must be
        // destroyed unrun once the release has run.
        asio::post(executor, [owner = std::move(owner)]() mutable { owner.reset(); });
        asio::post(executor, [&ranAfterRelease, kept = std::move(witness)] { ranAfterRelease = true; });
    });
    // ASSERT, so ranAfterRelease is read only after the handler that could set it is gone.
    ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(ranAfterRelease);
}

// Shared work may block its thread (a scan of the disk): a runtime's
// connection goes on meanwhile, even with every shared thread taken.
TEST(Runtime, RunsWhileSharedWorkHoldsEverySharedThread) {
    struct Blockers {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t started = 0;
        bool released = false;
    };
    // Shared, so the blocking handlers keep their state alive however long they outlast this test.
    const auto blockers = std::make_shared<Blockers>();
    // One blocker is posted per shared thread, and each holds its thread until released is set.
    const std::size_t threads = ThreadPool::shared().threadCount();
    // One more than the shared threads can take at once.
    for (std::size_t index = 0; index < threads; ++index) {
        asio::post(sharedExecutor(), [blockers] {
            std::unique_lock lock(blockers->mutex);
            ++blockers->started;
            blockers->changed.notify_all();
            blockers->changed.wait(lock, [&] { return blockers->released; });
        });
    }
    {
        std::unique_lock lock(blockers->mutex);
        // Blocks until all but one of the posted blockers hold a shared thread.
        blockers->changed.wait(lock, [&] { return blockers->started >= threads - 1; });
    }

    Runtime runtime;
    std::promise<void> ran;
    asio::post(runtime.executor(), [&ran] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);

    // Frees the blockers at the end, so they do not keep the shared threads busy after the test.
    std::lock_guard lock(blockers->mutex);
    blockers->released = true;
    blockers->changed.notify_all();
}

// Work handed to a strand from several threads at once runs one piece at a
// time and in the order each thread handed it in, on the wrapped executor: a
// runtime's in that runtime's turns, the shared one on its several threads.
TEST(Runtime, AStrandRunsItsWorkOneAtATimeInOrderOnItsExecutor) {
    Runtime runtime;
    const std::vector<std::pair<std::string, asio::any_io_executor>> executors{{"runtime", runtime.executor()},
                                                                               {"shared", sharedExecutor()}};
    for (const auto& [name, executor] : executors) {
        SCOPED_TRACE(name);
        const bool onRuntime = name == "runtime";
        // The strand wraps either the runtime's executor or the shared one, as named in the trace.
        const auto strand = makeStrand(executor);
        constexpr int posters = 4;
        constexpr int itemsEach = 200;
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        std::atomic<bool> offTheRuntime{false};
        std::atomic<bool> outOfOrder{false};
        std::array<std::atomic<int>, posters> nextItem{};
        std::atomic<int> left{posters * itemsEach};
        std::promise<void> done;
        std::vector<std::thread> threads;
        for (int poster = 0; poster < posters; ++poster) {
            threads.emplace_back([&, poster] {
                for (int item = 0; item < itemsEach; ++item) {
                    asio::post(strand, [&, poster, item] {
                        // A non-zero count on entry means another piece of the strand's work is
                        // running at the same moment.
                        if (inside.fetch_add(1) != 0) overlapped = true;
                        if (onRuntime && !runtime.runsInThisThread()) offTheRuntime = true;
                        // Each poster's slot holds the next item expected from it; exchange
                        // returns the old expectation, so any skipped or reordered item is caught.
                        if (nextItem[static_cast<std::size_t>(poster)].exchange(item + 1) != item) outOfOrder = true;
                        // Yielding widens the window in which an overlap could show.
                        std::this_thread::yield();
                        inside.fetch_sub(1);
                        // Exactly posters times itemsEach pieces decrement left, so the last piece
                        // sets the promise once.
                        if (--left == 0) done.set_value();
                    });
                }
            });
        }
        for (auto& thread : threads) thread.join();
        done.get_future().get();
        EXPECT_FALSE(overlapped);
        EXPECT_FALSE(offTheRuntime);
        EXPECT_FALSE(outOfOrder);
    }
}

TEST(Runtime, TheProcessKeepsItsThreadCountHoweverManyRuntimesRun) {
    const auto busy = [](Runtime& runtime) {
        std::promise<void> ran;
        asio::post(runtime.executor(), [&ran] { ran.set_value(); });
        ran.get_future().get();
    };
    Runtime first;
    busy(first);
    std::promise<void> shared;
    asio::post(sharedExecutor(), [&shared] { shared.set_value(); });
    shared.get_future().get();
    // Measured after one runtime and the shared pool have each run work, so their threads already
    // exist.
    const int before = testing::processThreadCount();

    std::vector<std::unique_ptr<Runtime>> more;
    for (int index = 0; index < 12; ++index) {
        more.push_back(std::make_unique<Runtime>());
        busy(*more.back());
    }
    EXPECT_EQ(testing::processThreadCount(), before);
    // The baseline itself must stay at 8 threads or fewer.
    EXPECT_LE(before, 8);
}

}  // namespace
}  // namespace tidewell::platform
