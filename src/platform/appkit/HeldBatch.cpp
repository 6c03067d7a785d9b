#include "platform/appkit/HeldBatch.h"

namespace tidewell::platform {

namespace {

// As many as a page holds; a batch that claims more is judged without the oldest, which only refuses more.
constexpr std::size_t mostSpans = 64;

}  // namespace

bool HeldBatch::changedForAnotherReason(std::uint64_t batch, const std::string& path, std::uint64_t seen,
                                        std::uint64_t now, const ChangedBetween& changed) {
    follow(batch);
    // Each stretch of renders between those the batch's actions on other controls caused must leave it as it was.
    std::uint64_t from = seen;
    for (const Span& span : caused_) {
        if (span.path == path || span.after <= from) continue;
        if (span.before > from && changed(from, span.before)) return true;
        from = span.after;
    }
    return changed(from, now);
}

void HeldBatch::caused(std::uint64_t batch, const std::string& path, std::uint64_t before, std::uint64_t after) {
    follow(batch);
    if (after <= before) return;
    if (!caused_.empty() && caused_.back().after == before && caused_.back().path == path) {
        caused_.back().after = after;
        return;
    }
    if (caused_.size() == mostSpans) caused_.erase(caused_.begin());
    caused_.push_back(Span{before, after, path});
}

void HeldBatch::follow(std::uint64_t batch) {
    if (batch == batch_) return;
    batch_ = batch;
    caused_.clear();
}

}  // namespace tidewell::platform
