/*
 * Exercises QueryResultSnapshot as an immutable value: each with_ or without_ call returns a new
 * snapshot and leaves the one it was called on as it was. Results are stored per query and
 * subscribers per query and number, so get answers only when the subscriber is live and its query
 * has a result. Unchanged results are shared between snapshots, which the tests check by comparing
 * the pointers that get returns.
 */
#include "sync/protocol/QueryResultSnapshot.h"

#include <gtest/gtest.h>

#include <ranges>
#include <vector>

namespace tidewell::sync {
namespace {

constexpr QueryId first_query{1};
constexpr QueryId second_query{2};

// Wraps a number as a successful FunctionResult so results can be compared by value.
FunctionResult value_result(double number) {
    return Value::float64(number);
}

TEST(QueryResultSnapshot, GetAnswersOnlyForLiveSubscribersWhoseQueryHasAResult) {
    const SubscriberId watcher{first_query, 0};
    const SubscriberId removed{first_query, 1};
    const SubscriberId waiting{second_query, 0};
    // removed is added before the result and dropped after it, so its check shows that dropping a
    // subscriber hides a result that is still stored.
    const QueryResultSnapshot results = QueryResultSnapshot()
                                            .with_subscriber(watcher)
                                            .with_subscriber(removed)
                                            .with_subscriber(waiting)
                                            .with_result(first_query, value_result(1))
                                            .without_subscriber(removed);

    ASSERT_NE(results.get(watcher), nullptr);
    EXPECT_EQ(*results.get(watcher), value_result(1));
    EXPECT_EQ(results.get(removed), nullptr);  // its query still has a result
    EXPECT_EQ(results.get(waiting), nullptr);  // no result yet
    // A subscriber that was never added gets null, as does every subscriber of an empty snapshot.
    EXPECT_EQ(results.get({QueryId{9}, 0}), nullptr);
    EXPECT_EQ(QueryResultSnapshot().get(watcher), nullptr);
}

TEST(QueryResultSnapshot, ResultsReplaceAndRemoveByQuery) {
    const SubscriberId watcher{first_query, 0};
    // The second with_result for the same query replaces the first rather than adding beside it.
    const QueryResultSnapshot failed = QueryResultSnapshot()
                                           .with_subscriber(watcher)
                                           .with_result(first_query, value_result(1))
                                           .with_result(first_query, ErrorMessage{"boom"});
    EXPECT_EQ(*failed.get(watcher), FunctionResult(ErrorMessage{"boom"}));

    const ConvexError application_error{"denied", Value::from("why")};
    // with_result can be called on a const snapshot because it returns a new one; an application
    // error with data is stored like any other result.
    EXPECT_EQ(*failed.with_result(first_query, application_error).get(watcher), FunctionResult(application_error));
    EXPECT_EQ(failed.without_result(first_query).get(watcher), nullptr);
    // Removing another query's result must leave this one as the very same object, compared here
    // by pointer.
    EXPECT_EQ(failed.without_result(second_query).get(watcher), failed.get(watcher));
}

TEST(QueryResultSnapshot, ASnapshotNeverChangesAndSharesUnchangedResults) {
    const SubscriberId watcher{first_query, 0};
    const SubscriberId other{second_query, 0};
    const QueryResultSnapshot before = QueryResultSnapshot()
                                           .with_subscriber(watcher)
                                           .with_subscriber(other)
                                           .with_result(first_query, value_result(1))
                                           .with_result(second_query, value_result(2));
    // A plain copy must share results too, checked by pointer at the end.
    const QueryResultSnapshot copy = before;

    // after is derived from before in two steps; every check on before afterwards shows those
    // steps did not touch it.
    const QueryResultSnapshot after = before.with_result(second_query, value_result(3)).without_subscriber(watcher);

    EXPECT_EQ(*before.get(other), value_result(2));
    EXPECT_EQ(*before.get(watcher), value_result(1));
    EXPECT_EQ(before.subscribers().size(), 2u);
    EXPECT_EQ(*after.get(other), value_result(3));
    EXPECT_EQ(after.get(watcher), nullptr);
    // Re-adding watcher to after finds the first query's result object, which after inherited from
    // before unchanged.
    EXPECT_EQ(after.with_subscriber(watcher).get(watcher), before.get(watcher));  // the same result, not a copy
    EXPECT_EQ(copy.get(other), before.get(other));
}

TEST(QueryResultSnapshot, SubscribersWalkInOrderFromEitherEnd) {
    // Added out of query order and with a duplicate; subscribers() yields them sorted by query
    // then number, and the duplicate adds nothing.
    const QueryResultSnapshot results = QueryResultSnapshot()
                                            .with_subscriber({second_query, 0})
                                            .with_subscriber({first_query, 7})
                                            .with_subscriber({first_query, 2})
                                            .with_subscriber({first_query, 2});  // already live
    const std::vector<SubscriberId> ascending = {{first_query, 2}, {first_query, 7}, {second_query, 0}};
    EXPECT_EQ(std::vector(results.subscribers().begin(), results.subscribers().end()), ascending);
    // subscribers() must be a range that std::views::reverse accepts, walking the same order
    // backwards.
    const auto descending = results.subscribers() | std::views::reverse;
    EXPECT_EQ(std::vector(descending.begin(), descending.end()), std::vector(ascending.rbegin(), ascending.rend()));
    EXPECT_EQ(results.subscribers().size(), 3u);
}

}  // namespace
}  // namespace tidewell::sync
