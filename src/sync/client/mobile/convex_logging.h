#pragma once

namespace tidewell::sync {

// Installs the core's formatted text log on standard output, at informational
// level and above, and says so in one line. Only the first call in a process
// does anything. Throws std::runtime_error("Unable to install global
// subscriber") when another process-wide core log is already installed.
void init_convex_logging();

}  // namespace tidewell::sync
