/*
 * Checks localizedCaseInsensitiveContains, which reports whether one text contains another under a
 * locale's case folding, while accents still count. Full folding lets ß match SS, and a decomposed
 * accent matches the precomposed one. An empty needle never matches.
 */
#include "platform/foundation/LocalizedSearch.h"

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

TEST(LocalizedSearchTest, MatchesRegardlessOfCaseButNotOfAccents) {
    struct Case {
        std::string_view text;
        std::string_view other;
        bool contains;
    };
    for (const auto& [text, other, contains] : std::initializer_list<Case>{
             {"Visual Studio Code", "studio", true},
             {"Visual Studio Code", "STUDIO C", true},
             {"com.spotify.Client", "Spotify.c", true},
             {"Straße", "STRASSE", true},
             {"Café", "CAFE\xCC\x81", true},  // decomposed é
             {"Café", "cafe", false},
             {"Slack", "slacker", false},
             {"Slack", "", false},
         })
        EXPECT_EQ(localizedCaseInsensitiveContains(text, other, "en_US.UTF-8"), contains) << text << " / " << other;
}

TEST(LocalizedSearchTest, FollowsTurkishCaseRulesInATurkishLocale) {
    EXPECT_TRUE(localizedCaseInsensitiveContains("İstanbul", "istanbul", "tr_TR.UTF-8"));
    EXPECT_TRUE(localizedCaseInsensitiveContains("IRMAK", "ırmak", "tr_TR.UTF-8"));
    EXPECT_FALSE(localizedCaseInsensitiveContains("IRMAK", "ırmak", "en_US.UTF-8"));
}

}  // namespace
}  // namespace tidewell::platform
