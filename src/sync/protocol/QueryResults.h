#pragma once

#include "sync/protocol/FunctionResult.h"
#include "sync/protocol/QueryId.h"
#include "sync/protocol/SubscriberId.h"

#include <map>
#include <memory>
#include <set>

namespace tidewell::sync {

// A snapshot of every query's result and of the live subscribers. Copying
// costs two reference counts; a snapshot never changes once copied out,
// because every change makes new collections and leaves the old ones to the
// snapshots that still hold them. Results themselves are shared, never copied.
// (A client holds a handful of queries, so copying a small map of pointers on
// change beats a balanced persistent tree.)
class QueryResults final {
public:
    using Results = std::map<QueryId, std::shared_ptr<const FunctionResult>>;
    using Subscribers = std::set<SubscriberId>;

    // The result of the subscriber's query, while the subscriber is live and
    // the query has one.
    std::shared_ptr<const FunctionResult> get(const SubscriberId& subscriber) const;

    const Results& results() const { return *results_; }
    const Subscribers& subscribers() const { return *subscribers_; }

    // False when the subscriber is there already.
    bool add_subscriber(const SubscriberId& subscriber);
    // False when the subscriber is not there.
    bool remove_subscriber(const SubscriberId& subscriber);
    void set_result(QueryId query_id, std::shared_ptr<const FunctionResult> result);

private:
    std::shared_ptr<const Results> results_ = std::make_shared<const Results>();
    std::shared_ptr<const Subscribers> subscribers_ = std::make_shared<const Subscribers>();
};

}  // namespace tidewell::sync
