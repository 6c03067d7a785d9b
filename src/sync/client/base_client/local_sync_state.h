#pragma once

#include "sync/client/base_client/query_token.h"
#include "sync/client/base_client/token_fetcher.h"
#include "sync/protocol/ClientMessage.h"
#include "sync/protocol/QueryResults.h"
#include "sync/protocol/UdfPath.h"
#include "sync/protocol/Value.h"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace tidewell::sync {

// The client's side of the sync state: the queries it wants with their
// subscribers, the versions of its query set and identity as sent, and where
// tokens come from. Its operations return the messages that tell the server.
class LocalSyncState final {
public:
    struct LocalQuery {
        QueryId query_id;
        CanonicalizedUdfPath udf_path;
        Value::Object args;
        std::uint64_t subscriber_count = 0;
        std::uint64_t last_subscriber_ordinal = 0;
    };

    // The new subscriber, and the change of the query set when the query is new.
    std::pair<SubscriberId, std::optional<ClientMessage>> subscribe(const UdfPath& udf_path, const Value::Object& args);

    // The change of the query set when this was the query's last subscriber.
    std::optional<ClientMessage> unsubscribe(const SubscriberId& subscriber);

    // Stores the fetcher, first asking it for a token; the message to send
    // unless the fetcher failed.
    boost::asio::awaitable<std::optional<ClientMessage>> set_auth_fetcher(std::optional<TokenFetcher> fetcher);

    // Forgets the fetcher; the message that takes the identity away.
    ClientMessage drop_auth();

    // What a new connection must be sent first: the authentication when a
    // token comes, then the whole query set from version 0.
    boost::asio::awaitable<std::vector<ClientMessage>> restart();

    // The live query with this id; an id without a query in the set is an
    // internal fault, since the two maps change together.
    const LocalQuery* query(QueryId query_id) const;

    std::vector<QueryId> query_ids() const;

    QueryResults& latest_results() { return latest_results_; }
    const QueryResults& latest_results() const { return latest_results_; }

private:
    ClientMessage modify_query_set(std::vector<QuerySetModification> modifications);
    static QuerySetModification add_query(const LocalQuery& query);

    QueryResults latest_results_;
    std::map<QueryToken, LocalQuery> query_set_;
    std::map<QueryId, QueryToken> query_tokens_;
    std::optional<TokenFetcher> token_fetcher_;
    std::uint32_t next_query_id_ = 0;
    std::uint32_t query_set_version_ = 0;
    std::uint32_t identity_version_ = 0;
};

}  // namespace tidewell::sync
