/*
 * Keeps the client's set of wanted queries and turns each change into the message the server must
 * get. Queries are keyed by a token built from the canonical path and the arguments, so equal
 * subscriptions share one query; a second map from query id back to token lets unsubscribe and
 * lookup find the entry, and the two maps gain and lose entries together. Each change to the query
 * set advances query_set_version_, and each change of identity advances identity_version_. restart
 * resets both to zero for a new connection, authenticating first when the stored fetcher yields a
 * token.
 */
#include "sync/client/base_client/local_sync_state.h"

#include "sync/client/base_client/function_arguments.h"
#include "sync/client/convex_log.h"
#include "sync/client/internal_fault.h"
#include "sync/protocol/Diagnostic.h"

namespace tidewell::sync {

namespace {

const std::string query_serialization_fault = "Could not serialize query arguments";

// Only drop_auth passes no token, which leaves the credentials default-constructed; the message
// names the version it replaces, not the new one.
ClientMessage authenticate(std::uint32_t base_version, std::optional<std::string> token) {
    AuthenticationToken credentials;
    if (token) credentials.content = AuthenticationToken::User{std::move(*token)};
    return ClientMessage{ClientMessage::Authenticate{base_version, std::move(credentials)}};
}

}  // namespace

std::pair<SubscriberId, std::optional<ClientMessage>> LocalSyncState::subscribe(const UdfPath& udf_path,
                                                                                const Value::Object& args) {
    auto canonical = udf_path.canonicalize();
    const Json args_json = arguments_json(args);
    // The token uses the canonical path, so two spellings that canonicalize alike share one query;
    // it fails only when the arguments cannot be written as JSON text.
    auto token = QueryToken::make(canonical, args_json);
    if (!token) throw InternalFault(query_serialization_fault);

    // An existing query gains a subscriber with no message, since the server already has it.
    // Ordinals only count up: the second subscriber of query 3 is (3, 1) and the third is (3, 2),
    // and an ordinal is not handed out again after an unsubscribe.
    if (const auto existing = query_set_.find(*token); existing != query_set_.end()) {
        auto& query = existing->second;
        query.subscriber_count += 1;
        query.last_subscriber_ordinal += 1;
        const SubscriberId subscriber{query.query_id, query.last_subscriber_ordinal};
        if (!latest_results_.add_subscriber(subscriber))
            throw InternalFault("INTERNAL BUG: Subscriber ID already taken.");
        return {subscriber, std::nullopt};
    }

    // Ids come from a counter that only increases, so a query that is removed and later subscribed
    // again gets a new id. The entry starts with one subscriber and last ordinal 0, matching the
    // subscriber (id, 0) made below.
    const QueryId query_id{next_query_id_++};
    const LocalQuery& query =
        query_set_.emplace(*token, LocalQuery{query_id, std::move(canonical), args, 1, 0}).first->second;
    query_tokens_.emplace(query_id, std::move(*token));
    const SubscriberId subscriber{query_id, 0};
    if (!latest_results_.add_subscriber(subscriber)) throw InternalFault("INTERNAL BUG: Subscriber ID already taken.");
    // modify_query_set already counts the new version as sent, so the returned message carries
    // base n and new version n+1 while the state holds n+1.
    return {subscriber, modify_query_set({add_query(query)})};
}

std::optional<ClientMessage> LocalSyncState::unsubscribe(const SubscriberId& subscriber) {
    // The subscriber leaves latest_results_ first, so its results stop being published even when
    // other subscribers keep the query alive.
    if (!latest_results_.remove_subscriber(subscriber))
        throw InternalFault("INTERNAL BUG: Dropped unknown Subscriber ID");
    const auto token = query_tokens_.find(subscriber.query_id);
    if (token == query_tokens_.end()) {
        throw InternalFault(fmt::format("INTERNAL BUG: Unknown query id {}", subscriber.query_id.to_string()));
    }
    const auto query = query_set_.find(token->second);
    if (query == query_set_.end()) {
        throw InternalFault(
            fmt::format("INTERNAL BUG: No query found for query token {}", diagnostic_text(token->second)));
    }

    // With two or more subscribers only the count drops and the server keeps the query; the last
    // one erases the entry from both maps and sends Remove with the query id.
    if (query->second.subscriber_count >= 2) {
        query->second.subscriber_count -= 1;
        return std::nullopt;
    }
    query_set_.erase(query);
    query_tokens_.erase(token);
    return modify_query_set({QuerySetModification{QuerySetModification::Remove{subscriber.query_id}}});
}

ClientMessage LocalSyncState::drop_auth() {
    // At identity version 2 the message carries base 2, and the local version becomes 3.
    const std::uint32_t base_version = identity_version_;
    token_fetcher_.reset();
    identity_version_ = base_version + 1;
    return authenticate(base_version, std::nullopt);
}

boost::asio::awaitable<std::optional<ClientMessage>> LocalSyncState::set_auth_fetcher(
    std::optional<TokenFetcher> fetcher) {
    if (!fetcher) co_return drop_auth();
    const std::uint32_t base_version = identity_version_;

    // The fetcher is asked for a possibly cached token (force_refresh false) and stored even when
    // that call fails, so restart asks it again on the next connection; on failure the identity
    // version stays and nothing is sent.
    auto token = co_await (*fetcher)(false);
    token_fetcher_ = std::move(fetcher);
    if (!token) {
        convex_log().error("Auth token fetcher failed: {}", token.error());
        co_return std::nullopt;
    }
    identity_version_ = base_version + 1;
    co_return authenticate(base_version, std::move(*token));
}

boost::asio::awaitable<std::vector<ClientMessage>> LocalSyncState::restart() {
    std::vector<ClientMessage> messages;
    // Versions start again at 0 on a new connection. A token gives Authenticate with base 0 and
    // identity version 1; a failing fetcher, or one that yields no token, leaves the connection
    // unauthenticated at version 0.
    identity_version_ = 0;
    if (token_fetcher_) {
        auto token = co_await (*token_fetcher_)(true);
        if (!token) {
            convex_log().error("Auth fetcher failed during reconnect: {}. Skipping auth for this reconnect attempt.",
                               token.error());
        } else if (*token) {
            messages.push_back(authenticate(0, std::move(**token)));
            identity_version_ = 1;
        }
    }

    // Every query is re-added in one modification taking the set from version 0 to 1, in token
    // order because query_set_ is a map; the message is sent even when the set is empty.
    std::vector<QuerySetModification> every_query;
    every_query.reserve(query_set_.size());
    for (const auto& [token, query] : query_set_) every_query.push_back(add_query(query));
    query_set_version_ = 0;
    messages.push_back(modify_query_set(std::move(every_query)));
    co_return messages;
}

std::vector<QueryId> LocalSyncState::query_ids() const {
    std::vector<QueryId> ids;
    ids.reserve(query_tokens_.size());
    for (const auto& [query_id, token] : query_tokens_) ids.push_back(query_id);
    return ids;
}

// nullptr only for an id that is not in query_tokens_.
const LocalSyncState::LocalQuery* LocalSyncState::query(QueryId query_id) const {
    const auto token = query_tokens_.find(query_id);
    if (token == query_tokens_.end()) return nullptr;
    const auto query = query_set_.find(token->second);
    if (query == query_set_.end()) throw InternalFault("INTERNAL BUG: Query args exist, but not query path.");
    return &query->second;
}

ClientMessage LocalSyncState::modify_query_set(std::vector<QuerySetModification> modifications) {
    const std::uint32_t base_version = query_set_version_;
    query_set_version_ = base_version + 1;
    return ClientMessage{ClientMessage::ModifyQuerySet{base_version, base_version + 1, std::move(modifications)}};
}

// The path is rebuilt from the module path and the function name; a serialisation failure of the
// arguments becomes an internal fault with the same text subscribe uses.
QuerySetModification LocalSyncState::add_query(const LocalQuery& query) {
    return QuerySetModification{QuerySetModification::Add{Query{
        .query_id = query.query_id,
        .udf_path = UdfPath{query.udf_path.module.path(), query.udf_path.function},
        .args = serialize_arguments(arguments_json(query.args), query_serialization_fault),
        .journal = std::nullopt,
        .component_path = std::nullopt,
    }}};
}

}  // namespace tidewell::sync
