/*
 * Starts a session dbus-daemon as a child process in the constructor and keeps the bus address it
 * prints on standard output. The daemon is killed and reaped once, by whichever of stop or the
 * destructor runs first.
 */
#include "support/desktop/PrivateBus.h"

#include <stdexcept>
#include <utility>

namespace tidewell::testing {

PrivateBus::PrivateBus() {
    GError* error = nullptr;
    daemon_.reset(g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "dbus-daemon", "--session", "--nofork",
                                   "--print-address=1", nullptr));
    if (!daemon_) {
        const platform::GErrorPointer failure{error};
        throw std::runtime_error(std::string("cannot start dbus-daemon: ") + failure->message);
    }
    // The daemon prints its address once it listens.
    const platform::GObjectPointer<GDataInputStream> output{
        g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_.get()))};
    // Blocks until the daemon writes its first line. The result is null if the pipe ends or the
    // read fails.
    gchar* line = g_data_input_stream_read_line(output.get(), nullptr, nullptr, nullptr);
    if (line == nullptr) throw std::runtime_error("dbus-daemon printed no address");
    address_ = line;
    g_free(line);
}

PrivateBus::~PrivateBus() {
    stop();
}

void PrivateBus::stop() {
    // The first call turns running_ false, so any later stop or the destructor returns without
    // touching the subprocess.
    if (!std::exchange(running_, false)) return;
    g_subprocess_force_exit(daemon_.get());
    g_subprocess_wait(daemon_.get(), nullptr, nullptr);
}

}  // namespace tidewell::testing
