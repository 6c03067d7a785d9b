/*
 * Checks a budget with separate limits on unproven and proven connections. admit gives each
 * connection a Place and takes a callback that evicts it. Once there are more unproven connections
 * than allowed, the oldest are evicted. prove moves a place to the proven side, and destroying a
 * Place gives its slot back.
 */
#include "platform/async/ConnectionBudget.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tidewell::platform {
namespace {

TEST(ConnectionBudget, SilentConnectionsOnlyTakeEachOthersPlaces) {
    // Two places of each kind.
    ConnectionBudget budget({.unproven = 2, .proven = 2});
    std::vector<int> evicted;
    std::vector<std::unique_ptr<ConnectionBudget::Place>> places;
    // With four admitted and room for two unproven, admitting 2 and 3 evicts 0 and 1.
    for (int connection = 0; connection < 4; ++connection)
        places.push_back(budget.admit([&evicted, connection] { evicted.push_back(connection); }));
    EXPECT_EQ(evicted, (std::vector<int>{0, 1})) << "the oldest waiting make room";

    EXPECT_TRUE(budget.prove(*places[2]));
    EXPECT_TRUE(budget.prove(*places[2])) << "proving again takes no second place";
    EXPECT_TRUE(budget.prove(*places[3]));
    // Proven ones have left the waiting line: two newcomers evict nobody.
    places.push_back(budget.admit([&evicted] { evicted.push_back(4); }));
    places.push_back(budget.admit([&evicted] { evicted.push_back(5); }));
    EXPECT_EQ(evicted.size(), 2u);

    // Places 2 and 3 hold both proven places, so 4 cannot be proven.
    EXPECT_FALSE(budget.prove(*places[4])) << "every proven place is taken";
    // Destroying place 2 frees one proven place.
    places[2].reset();
    EXPECT_TRUE(budget.prove(*places[4])) << "a connection that goes gives its place back";
}

}  // namespace
}  // namespace tidewell::platform
