#include "platform/appkit/HeldBatch.h"

namespace tidewell::platform {

namespace {

// As many as a page holds; a batch that claims more is judged without the oldest, which only refuses more.
constexpr std::size_t mostSpans = 64;

}  // namespace

bool HeldBatch::changedForAnotherReason(std::uint64_t batch, std::uint64_t seen, std::uint64_t now,
                                        const ChangedBetween& changed) {
    follow(batch);
    // Each stretch of renders between the batch's own must leave it as it was.
    std::uint64_t from = seen;
    for (const auto& [before, after] : caused_) {
        if (after <= from) continue;
        if (before > from && changed(from, before)) return true;
        from = after;
    }
    return changed(from, now);
}

void HeldBatch::caused(std::uint64_t batch, std::uint64_t before, std::uint64_t after) {
    follow(batch);
    if (after <= before) return;
    if (!caused_.empty() && caused_.back().second == before) {
        caused_.back().second = after;
        return;
    }
    if (caused_.size() == mostSpans) caused_.erase(caused_.begin());
    caused_.emplace_back(before, after);
}

void HeldBatch::follow(std::uint64_t batch) {
    if (batch == batch_) return;
    batch_ = batch;
    caused_.clear();
}

}  // namespace tidewell::platform
