#pragma once

#include "sync/protocol/FunctionResult.h"
#include "sync/protocol/QueryId.h"
#include "sync/protocol/SubscriberId.h"

#include <memory>
#include <span>

namespace tidewell::sync {

// A snapshot of the latest result of every live query and of the live
// subscribers. It never changes once built: each change yields a new snapshot
// that shares every unchanged result with the old one, so copying or
// publishing a snapshot copies no results, and any thread may read it.
class QueryResultSnapshot final {
public:
    QueryResultSnapshot();

    // The result that `subscriber` sees: none when it is not live, or when its
    // query has no result yet. The result stays valid after the snapshot goes.
    std::shared_ptr<const FunctionResult> get(SubscriberId subscriber) const;

    // The live subscribers in ascending order.
    std::span<const SubscriberId> subscribers() const;

    QueryResultSnapshot with_result(QueryId query, FunctionResult result) const;
    QueryResultSnapshot without_result(QueryId query) const;
    QueryResultSnapshot with_subscriber(SubscriberId subscriber) const;
    QueryResultSnapshot without_subscriber(SubscriberId subscriber) const;

private:
    struct Storage;

    explicit QueryResultSnapshot(std::shared_ptr<const Storage> storage) : storage_(std::move(storage)) {}

    std::shared_ptr<const Storage> storage_;
};

}  // namespace tidewell::sync
