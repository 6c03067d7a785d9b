/*
 * Implements the copy-on-write snapshot. Each with_ or without_ method copies the current Storage,
 * edits the copy at the position found by binary search so both vectors stay sorted, and wraps the
 * copy in a new snapshot. The old Storage stays untouched for any snapshot still holding it. When
 * an edit would change nothing, the method returns *this and shares the same Storage.
 */
#include "sync/protocol/QueryResultSnapshot.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tidewell::sync {

// Both sorted, searched by halving. The results are held by pointer, so a new
// snapshot copies only these small index vectors, never a result.
struct QueryResultSnapshot::Storage {
    using ResultEntry = std::pair<QueryId, std::shared_ptr<const FunctionResult>>;

    std::vector<ResultEntry> results;
    std::vector<SubscriberId> subscribers;

    // Finds the first entry whose query id is not less than `query`, so callers must still compare
    // ids. With ids 1, 4, 7 and query 5, it points at 7, which is also where 5 is inserted to keep
    // the order.
    std::vector<ResultEntry>::const_iterator result_position(QueryId query) const {
        return std::ranges::lower_bound(results, query, {}, &ResultEntry::first);
    }
};

QueryResultSnapshot::QueryResultSnapshot() {
    // One empty Storage, created once, is shared by every default-built snapshot.
    static const auto empty = std::make_shared<const Storage>();
    storage_ = empty;
}

std::shared_ptr<const FunctionResult> QueryResultSnapshot::get(SubscriberId subscriber) const {
    // A result is shown only to a live subscriber. Removing a subscriber leaves its query's result
    // in place, and removing a result leaves the subscriber.
    if (!std::ranges::binary_search(storage_->subscribers, subscriber)) return nullptr;
    const auto found = storage_->result_position(subscriber.query_id);
    if (found == storage_->results.end() || found->first != subscriber.query_id) return nullptr;
    return found->second;
}

std::span<const SubscriberId> QueryResultSnapshot::subscribers() const {
    return storage_->subscribers;
}

QueryResultSnapshot QueryResultSnapshot::with_result(QueryId query, FunctionResult result) const {
    auto storage = std::make_shared<Storage>(*storage_);
    auto shared_result = std::make_shared<const FunctionResult>(std::move(result));
    // The position is found in the old vector and carried into the copy by its offset, because an
    // iterator into the old vector cannot address the copy.
    const auto position = storage->results.begin() + (storage_->result_position(query) - storage_->results.begin());
    if (position != storage->results.end() && position->first == query) {
        position->second = std::move(shared_result);
    } else {
        storage->results.emplace(position, query, std::move(shared_result));
    }
    return QueryResultSnapshot(std::move(storage));
}

QueryResultSnapshot QueryResultSnapshot::without_result(QueryId query) const {
    const auto found = storage_->result_position(query);
    if (found == storage_->results.end() || found->first != query) return *this;
    auto storage = std::make_shared<Storage>(*storage_);
    storage->results.erase(storage->results.begin() + (found - storage_->results.begin()));
    return QueryResultSnapshot(std::move(storage));
}

QueryResultSnapshot QueryResultSnapshot::with_subscriber(SubscriberId subscriber) const {
    const auto position = std::ranges::lower_bound(storage_->subscribers, subscriber);
    if (position != storage_->subscribers.end() && *position == subscriber) return *this;
    auto storage = std::make_shared<Storage>(*storage_);
    storage->subscribers.insert(storage->subscribers.begin() + (position - storage_->subscribers.begin()), subscriber);
    return QueryResultSnapshot(std::move(storage));
}

QueryResultSnapshot QueryResultSnapshot::without_subscriber(SubscriberId subscriber) const {
    const auto position = std::ranges::lower_bound(storage_->subscribers, subscriber);
    if (position == storage_->subscribers.end() || *position != subscriber) return *this;
    auto storage = std::make_shared<Storage>(*storage_);
    storage->subscribers.erase(storage->subscribers.begin() + (position - storage_->subscribers.begin()));
    return QueryResultSnapshot(std::move(storage));
}

}  // namespace tidewell::sync
