/*
 * Rate-limits refusal lines per kind, using a map from kind text to the time of its last line and
 * a count.
 */
#include "platform/logging/RefusalLog.h"

#include <fmt/format.h>

namespace tidewell::platform {

namespace {

constexpr std::string_view otherKinds = "other refusals";

}  // namespace

RefusalLog::RefusalLog(Logger logger, Now now) : logger_(std::move(logger)), now_(std::move(now)) {}

void RefusalLog::refused(std::string_view kind, std::string_view detail) {
    const auto now = now_();
    auto found = kinds_.find(kind);
    // Only a new kind arriving while the map is full starts the sweep; known kinds never do.
    if (found == kinds_.end() && kinds_.size() >= maximumKinds) {
        // A kind whose second has passed may write its count now, and be
        // forgotten: its next refusal would be written at once anyway.
        std::erase_if(kinds_, [&](const auto& entry) {
            if (now - entry.second.lastLine < interval) return false;
            if (entry.second.unreported > 0) write(entry.first, {}, entry.second.unreported);
            return true;
        });
        if (kinds_.size() >= maximumKinds) {
            // The shared kind may itself be new, so the map can hold maximumKinds entries plus
            // this one.
            kind = otherKinds;
            detail = {};
            found = kinds_.find(kind);
        }
    }
    if (found == kinds_.end()) {
        kinds_.emplace(std::string(kind), Kind{now, 0});
        write(kind, detail, 1);
        return;
    }
    Kind& counted = found->second;
    ++counted.unreported;
    // For example, a line at t=0 is written; refusals at 0.3 and 0.6 are only counted; one at 1.2
    // writes a count of 3, including itself, and restarts the second.
    if (now - counted.lastLine < interval) return;
    write(kind, detail, counted.unreported);
    counted = Kind{now, 0};
}

void RefusalLog::write(std::string_view kind, std::string_view detail, std::size_t count) const {
    const std::string what = detail.empty() ? std::string(kind) : fmt::format("{} {}", kind, detail);
    // A lone refusal since the last line, as after a gap longer than the interval, reads without a
    // count.
    if (count == 1) {
        logger_.error("Refused {}", Public{what});
    } else {
        logger_.error("Refused {} ({} refusals since the last report)", Public{what}, Public{count});
    }
}

}  // namespace tidewell::platform
