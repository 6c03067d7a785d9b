/*
 * Formats a delay for logs as seconds with three decimals from one second up, and as milliseconds
 * below.
 */
#include "sync/client/sync/duration_text.h"

#include <fmt/format.h>

namespace tidewell::sync {

std::string duration_text(std::chrono::nanoseconds duration) {
    const auto nanoseconds = duration.count();
    // 999'999'999 ns stays in milliseconds and rounds to "1000.000ms"; negative delays also print
    // as milliseconds.
    if (nanoseconds >= 1'000'000'000) return fmt::format("{:.3f}s", static_cast<double>(nanoseconds) / 1e9);
    return fmt::format("{:.3f}ms", static_cast<double>(nanoseconds) / 1e6);
}

}  // namespace tidewell::sync
