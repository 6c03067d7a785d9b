/*
 * Keeps the results map and the subscriber set behind pointers to const. Each change replaces a
 * whole collection with an edited copy, so earlier copies of a QueryResults keep the collections
 * they saw.
 */
#include "sync/protocol/QueryResults.h"

#include <utility>

namespace tidewell::sync {

std::shared_ptr<const FunctionResult> QueryResults::get(const SubscriberId& subscriber) const {
    if (!subscribers_->contains(subscriber)) return nullptr;
    const auto result = results_->find(subscriber.query_id);
    return result == results_->end() ? nullptr : result->second;
}

bool QueryResults::add_subscriber(const SubscriberId& subscriber) {
    if (subscribers_->contains(subscriber)) return false;
    auto changed = std::make_shared<Subscribers>(*subscribers_);
    changed->insert(subscriber);
    subscribers_ = std::move(changed);
    return true;
}

bool QueryResults::remove_subscriber(const SubscriberId& subscriber) {
    if (!subscribers_->contains(subscriber)) return false;
    auto changed = std::make_shared<Subscribers>(*subscribers_);
    changed->erase(subscriber);
    subscribers_ = std::move(changed);
    return true;
}

// Always copies the map and replaces any earlier result for the query. A null result is stored
// too, and get then returns null for it.
void QueryResults::set_result(QueryId query_id, std::shared_ptr<const FunctionResult> result) {
    auto changed = std::make_shared<Results>(*results_);
    (*changed)[query_id] = std::move(result);
    results_ = std::move(changed);
}

}  // namespace tidewell::sync
