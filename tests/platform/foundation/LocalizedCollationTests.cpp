/*
 * Checks LocalizedCollation, which compares strings by the collation rules of a named locale and
 * can stable-sort elements by one member. Case is ignored, but accents and the locale's own letter
 * order count. Digits compare as characters. The locale comes from the environment with LC_ALL
 * first, then LC_COLLATE, then LANG, and an empty value is skipped.
 */
#include "platform/foundation/LocalizedCollation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

TEST(LocalizedCollation, IgnoresCaseButNotAccents) {
    const LocalizedCollation root("C");
    EXPECT_EQ(root.compare("slack", "Slack"), std::weak_ordering::equivalent);
    EXPECT_EQ(root.compare("Arc", "slack"), std::weak_ordering::less);
    EXPECT_EQ(root.compare("Zoom", "slack"), std::weak_ordering::greater);
    EXPECT_EQ(root.compare("resume", "résumé"), std::weak_ordering::less);
    // Digits compare as characters rather than as numbers: '2' sorts after '1', so "item 2" is
    // greater than "item 10".
    EXPECT_EQ(root.compare("item 2", "item 10"), std::weak_ordering::greater);
}

TEST(LocalizedCollation, FollowsTheRulesOfTheLocale) {
    // Swedish sorts ö after z; the root rules sort it with o.
    EXPECT_EQ(LocalizedCollation("sv_SE.UTF-8").compare("öl", "zebra"), std::weak_ordering::greater);
    EXPECT_EQ(LocalizedCollation("POSIX").compare("öl", "zebra"), std::weak_ordering::less);
    EXPECT_EQ(LocalizedCollation("C.UTF-8").compare("öl", "zebra"), std::weak_ordering::less);
}

TEST(LocalizedCollation, TakesTheLocaleFromTheEnvironmentInPosixPrecedence) {
    struct Case {
        std::map<std::string, std::string, std::less<>> variables;
        std::string expected;
    };
    // With nothing set the result is "C". In the last case LC_ALL is empty, so it counts as unset
    // and LANG decides.
    const Case cases[] = {
        {{}, "C"},
        {{{"LANG", "de_DE.UTF-8"}}, "de_DE.UTF-8"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_COLLATE", "sv_SE.UTF-8"}}, "sv_SE.UTF-8"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_COLLATE", "sv_SE.UTF-8"}, {"LC_ALL", "fr_FR"}}, "fr_FR"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}}, "de_DE.UTF-8"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(LocalizedCollation::localeIdentifier(InMemoryProcessEnvironment(testCase.variables)),
                  testCase.expected);
    }
}

TEST(LocalizedCollation, StableSortKeepsTheOrderOfNamesThatCompareEqual) {
    struct Named {
        std::string name;
        int arrival;
    };
    std::vector<Named> names{{"Zoom", 0}, {"slack", 1}, {"Arc", 2}, {"Slack", 3}, {"SLACK", 4}};
    // The sort key is the name member, given as a pointer to member; the arrival field only
    // records where each element began.
    LocalizedCollation("C").stableSort(names, &Named::name);

    std::vector<int> order;
    for (const auto& named : names) order.push_back(named.arrival);
    // "Arc" (arrival 2) comes first. The three spellings of "slack" compare equal and keep their
    // arrival order 1, 3, 4. "Zoom" (arrival 0) comes last.
    EXPECT_EQ(order, (std::vector<int>{2, 1, 3, 4, 0}));
}

}  // namespace
}  // namespace tidewell::platform
