#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocking/policy/BlockedDomainsCache.h"

namespace tidewell {
namespace {

using Hosts = std::vector<std::string>;

// One cache asked in turn, as the refresh asks it while routines start and end.
TEST(BlockedDomainsCache, EachAnswerFollowsTheActiveBlocklistsOfThatCall) {
    const WebsiteBlockingSnapshot snapshot{
        .blocklists =
            {
                {.id = "social", .urls = {"https://www.Facebook.com/feed", " x.com "}, .selectedFilters = {"news"}},
                {.id = "video", .urls = {"youtube.com", "*.x.com"}, .selectedFilters = {"news"}},
                {.id = "shopping", .urls = {"shop.example"}},
            },
        .filters =
            {
                {.id = "news", .urls = {"cnn.com", "facebook.com"}},
                {.id = "news", .urls = {"bbc.co.uk"}},
            },
    };
    BlockedDomainsCache cache(snapshot);

    struct Step {
        std::vector<std::string> active;
        Hosts hosts;
    };
    const Hosts social{"bbc.co.uk", "cnn.com", "facebook.com", "x.com"};
    for (const auto& [active, hosts] : std::initializer_list<Step>{
             {{"social"}, social},
             {{"social"}, social},
             {{"social", "video"}, {"bbc.co.uk", "cnn.com", "facebook.com", "x.com", "youtube.com"}},
             {{"video", "social"}, {"bbc.co.uk", "cnn.com", "facebook.com", "x.com", "youtube.com"}},
             {{"shopping"}, {"shop.example"}},
             {{}, {}},
             {{"unknown"}, {}},
             {{"social"}, social},
         }) {
        EXPECT_EQ(cache.blockedDomains(active).items(), hosts) << ::testing::PrintToString(active);
    }
    // Asked again for the same blocklists, it hands out the list it made, not a copy.
    EXPECT_EQ(&cache.blockedDomains({"social"}).items(), &cache.blockedDomains({"social"}).items());
}

}  // namespace
}  // namespace tidewell
