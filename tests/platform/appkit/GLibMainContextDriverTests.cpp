/*
 * Tests GLibMainContextDriver, which ties a GLib main context to a main actor so that sources
 * attached to that context are dispatched when the actor runs. runUntil drives the actor with
 * short blocking waits, as the program does, because a timeout or cross-thread source only becomes
 * ready after time passes. The tests cover sources attached in three ways, the thread-default
 * context seen inside run, and sources still pending when the driver is destroyed.
 */
#include "platform/appkit/GLibMainContextDriver.h"

#include "platform/async/MainActor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace tidewell::platform {
namespace {

// Runs the main actor, waiting for events as the program does, until `holds`.
template <typename Predicate>
void runUntil(MainActor& mainActor, Predicate holds) {
    // The ten-second limit turns a driver that never dispatches into a failure rather than a hang.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > giveUp) throw std::runtime_error("the condition never held");
        // An io_context that ran out of work stays stopped until it is restarted, so each wait
        // needs a restart first.
        mainActor.context().restart();
        mainActor.context().run_one_for(std::chrono::milliseconds(100));
    }
}

gboolean countOnce(gpointer count) {
    ++*static_cast<int*>(count);
    // Removing the source after its first dispatch keeps count at 1 unless the same source is
    // dispatched twice.
    return G_SOURCE_REMOVE;
}

// Where GLib code attaches its work, and whether the main actor runs it.
TEST(GLibMainContextDriverTest, RunsSourcesHoweverTheyArrive) {
    struct Case {
        const char* name;
        void (*attach)(GMainContext*, int*);
    };
    const Case cases[] = {
        {"idle from the main thread",
         [](GMainContext* context, int* count) {
             GSource* source = g_idle_source_new();
             g_source_set_callback(source, &countOnce, count, nullptr);
             g_source_attach(source, context);
             g_source_unref(source);
         }},
        {"timeout from the main thread",
         [](GMainContext* context, int* count) {
             GSource* source = g_timeout_source_new(5);
             g_source_set_callback(source, &countOnce, count, nullptr);
             g_source_attach(source, context);
             g_source_unref(source);
         }},
        {"idle from another thread",
         [](GMainContext* context, int* count) {
             // Joining makes sure the call has been queued on the context before the test waits.
             // From a thread that does not own the context, GLib queues the call instead of
             // running it at once.
             std::thread([context, count] { g_main_context_invoke(context, &countOnce, count); }).join();
         }},
    };
    for (const auto& [name, attach] : cases) {
        MainActor mainActor;
        GLibMainContextDriver driver(mainActor);
        // Drains whatever was posted while the driver was constructed, so the source below is the
        // only thing to wait for.
        mainActor.runUntilIdle();
        int count = 0;
        attach(driver.context(), &count);
        runUntil(mainActor, [&] { return count > 0; });
        EXPECT_EQ(count, 1) << name;
        // Once the cancelled waits have unwound, the driver waits instead of waking itself.
        mainActor.runUntilIdle();
        // A second drain that finds nothing shows the driver has stopped waking itself.
        EXPECT_EQ(mainActor.runUntilIdle(), 0u) << name;
    }
}

TEST(GLibMainContextDriverTest, WorkStartedInsideRunReportsToTheDriversContext) {
    MainActor mainActor;
    GLibMainContextDriver driver(mainActor);
    GMainContext* seen = driver.run([] { return g_main_context_get_thread_default(); });
    EXPECT_EQ(seen, driver.context());
    // After run returns, the thread default is reset; nullptr means GLib's global default context.
    EXPECT_EQ(g_main_context_get_thread_default(), nullptr);
}

// What is already due when the driver goes runs then, so nothing it holds is lost.
TEST(GLibMainContextDriverTest, EndingRunsWhatIsAlreadyDue) {
    MainActor mainActor;
    int count = 0;
    {
        GLibMainContextDriver driver(mainActor);
        GSource* source = g_idle_source_new();
        g_source_set_callback(source, &countOnce, &count, nullptr);
        g_source_attach(source, driver.context());
        g_source_unref(source);
    }
    // The actor was never run, so the source could only have been dispatched by the driver's
    // destructor.
    EXPECT_EQ(count, 1);
    EXPECT_NO_THROW(mainActor.runUntilIdle());
}

}  // namespace
}  // namespace tidewell::platform
