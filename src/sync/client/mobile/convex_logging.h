#pragma once

namespace tidewell::sync {

// Sends the core's log lines to standard output as formatted text, at
// informational level and above, and says so in one line. Only the first call
// in a process does anything; it throws std::runtime_error("Unable to install
// global subscriber") when the core's log already has a receiver.
void init_convex_logging();

}  // namespace tidewell::sync
