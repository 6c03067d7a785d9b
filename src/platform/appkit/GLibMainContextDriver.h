#pragma once

#include "platform/async/MainActor.h"

#include <glib.h>

#include <memory>
#include <utility>

namespace tidewell::platform {

// A GLib main context that the main actor's io_context drives: its file
// descriptors and next timeout are waited on through Asio, so GLib code (GDBus)
// runs on the main thread without a loop or thread of its own, and an idle
// context costs no wake-ups.
class GLibMainContextDriver final {
public:
    explicit GLibMainContextDriver(MainActor& mainActor);
    GLibMainContextDriver(const GLibMainContextDriver&) = delete;
    GLibMainContextDriver& operator=(const GLibMainContextDriver&) = delete;
    // Dispatches what is already due (so pending callbacks free what they
    // hold), then stops driving the context.
    ~GLibMainContextDriver();

    GMainContext* context() const;

    // Runs `work` with this context as the thread's default, so that the GLib
    // operations it starts report back through this driver.
    template <typename Work>
    decltype(auto) run(Work&& work) const {
        const DefaultContextScope scope(context());
        return std::forward<Work>(work)();
    }

    class Pump;

private:
    struct DefaultContextScope {
        explicit DefaultContextScope(GMainContext* pushed) : context(pushed) {
            g_main_context_push_thread_default(pushed);
        }
        ~DefaultContextScope() { g_main_context_pop_thread_default(context); }
        DefaultContextScope(const DefaultContextScope&) = delete;
        DefaultContextScope& operator=(const DefaultContextScope&) = delete;
        GMainContext* context;
    };

    std::shared_ptr<Pump> pump_;
};

}  // namespace tidewell::platform
