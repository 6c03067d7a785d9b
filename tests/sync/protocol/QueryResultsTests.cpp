/*
 * Covers the same behaviour as the snapshot tests for the mutable QueryResults, changed in place
 * by add_subscriber, remove_subscriber and set_result. Results go in as shared pointers to const,
 * and get hands back the same objects, so copying a QueryResults yields a snapshot that later
 * changes to the original do not reach. add_subscriber and remove_subscriber return whether they
 * changed the live set.
 */
#include "sync/protocol/QueryResults.h"

#include <gtest/gtest.h>

#include <memory>
#include <ranges>
#include <vector>

namespace tidewell::sync {
namespace {

constexpr QueryId first_query{1};
constexpr QueryId second_query{2};

// Each call makes a new object, so the tests dereference to compare values unless they mean to
// compare identity.
std::shared_ptr<const FunctionResult> value_result(double number) {
    return std::make_shared<const FunctionResult>(Value::float64(number));
}

TEST(QueryResults, GetAnswersOnlyForLiveSubscribersWhoseQueryHasAResult) {
    const SubscriberId watcher{first_query, 0};
    const SubscriberId removed{first_query, 1};
    const SubscriberId waiting{second_query, 0};
    QueryResults results;
    results.add_subscriber(watcher);
    results.add_subscriber(removed);
    results.add_subscriber(waiting);
    results.set_result(first_query, value_result(1));
    // Removal comes after the result is set, so the result stays stored while removed no longer
    // sees it.
    results.remove_subscriber(removed);

    ASSERT_NE(results.get(watcher), nullptr);
    EXPECT_EQ(*results.get(watcher), *value_result(1));
    EXPECT_EQ(results.get(removed), nullptr);  // its query still has a result
    EXPECT_EQ(results.get(waiting), nullptr);  // no result yet
    EXPECT_EQ(results.get({QueryId{9}, 0}), nullptr);
    EXPECT_EQ(QueryResults().get(watcher), nullptr);
}

TEST(QueryResults, ResultsReplaceByQuery) {
    const SubscriberId watcher{first_query, 0};
    QueryResults results;
    results.add_subscriber(watcher);
    results.set_result(first_query, value_result(1));
    // set_result on a query that already has a result replaces it.
    results.set_result(first_query, std::make_shared<const FunctionResult>(ErrorMessage{"boom"}));
    EXPECT_EQ(*results.get(watcher), FunctionResult(ErrorMessage{"boom"}));

    const ConvexError application_error{"denied", Value::from("why")};
    results.set_result(first_query, std::make_shared<const FunctionResult>(application_error));
    EXPECT_EQ(*results.get(watcher), FunctionResult(application_error));
}

TEST(QueryResults, ACopiedSnapshotNeverChangesAndSharesUnchangedResults) {
    const SubscriberId watcher{first_query, 0};
    const SubscriberId other{second_query, 0};
    QueryResults results;
    results.add_subscriber(watcher);
    results.add_subscriber(other);
    results.set_result(first_query, value_result(1));
    results.set_result(second_query, value_result(2));
    // before is copied ahead of the changes below and must keep the old results and both
    // subscribers.
    const QueryResults before = results;

    results.set_result(second_query, value_result(3));
    results.remove_subscriber(watcher);

    EXPECT_EQ(*before.get(other), *value_result(2));
    EXPECT_EQ(*before.get(watcher), *value_result(1));
    EXPECT_EQ(before.subscribers().size(), 2u);
    EXPECT_EQ(*results.get(other), *value_result(3));
    EXPECT_EQ(results.get(watcher), nullptr);
    results.add_subscriber(watcher);
    // Re-adding watcher exposes the first query's result, which must be the same object the
    // earlier copy holds.
    EXPECT_EQ(results.get(watcher), before.get(watcher));  // the same result, not a copy
}

TEST(QueryResults, SubscribersWalkInOrderFromEitherEnd) {
    QueryResults results;
    EXPECT_TRUE(results.add_subscriber({second_query, 0}));
    EXPECT_TRUE(results.add_subscriber({first_query, 7}));
    EXPECT_TRUE(results.add_subscriber({first_query, 2}));
    // Adding a live subscriber returns false, and removing one that was never added also returns
    // false.
    EXPECT_FALSE(results.add_subscriber({first_query, 2}));  // already live
    EXPECT_FALSE(results.remove_subscriber({first_query, 3}));
    const std::vector<SubscriberId> ascending = {{first_query, 2}, {first_query, 7}, {second_query, 0}};
    EXPECT_EQ(std::vector(results.subscribers().begin(), results.subscribers().end()), ascending);
    const auto descending = results.subscribers() | std::views::reverse;
    EXPECT_EQ(std::vector(descending.begin(), descending.end()), std::vector(ascending.rbegin(), ascending.rend()));
    EXPECT_EQ(results.subscribers().size(), 3u);
}

}  // namespace
}  // namespace tidewell::sync
