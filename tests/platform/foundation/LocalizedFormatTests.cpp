/*
 * Checks three locale helpers. LocalizedListFormat joins items with a locale's separators and
 * final conjunction. LocalizedNumberFormat writes a double with the locale's grouping and decimal
 * marks within a FractionDigits setting, and reads such text back. posixLocale picks the locale
 * for one category from the environment, and icuLocaleName turns a POSIX locale name into the
 * shorter form. Each number case is run both ways, so writing and reading must agree exactly.
 */
#include "platform/foundation/LocalizedListFormat.h"
#include "platform/foundation/LocalizedNumberFormat.h"
#include "platform/foundation/PosixLocale.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

TEST(LocalizedListFormatTest, JoinsNamesWithTheSeparatorsOfTheLocale) {
    struct Case {
        std::string locale;
        std::vector<std::string> items;
        std::string joined;
    };
    // An empty list gives an empty string, and a single item is returned unchanged. en_US puts a
    // comma before the conjunction, en_GB does not, and the C locale joins every item with a comma
    // and no conjunction.
    const Case cases[] = {
        {"en_US.UTF-8", {}, ""},
        {"en_US.UTF-8", {"Workday"}, "Workday"},
        {"en_US.UTF-8", {"Workday", "Rest"}, "Workday and Rest"},
        {"en_US.UTF-8", {"Workday", "Rest", "Deep Work"}, "Workday, Rest, and Deep Work"},
        {"en_GB", {"Workday", "Rest", "Deep Work"}, "Workday, Rest and Deep Work"},
        {"fr_FR.UTF-8", {"Travail", "Repos", "Soir"}, "Travail, Repos et Soir"},
        {"de_DE", {"Arbeit", "Ruhe"}, "Arbeit und Ruhe"},
        {"C", {"a", "b", "c"}, "a, b, c"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(LocalizedListFormat(testCase.locale).format(testCase.items), testCase.joined) << testCase.locale;
}

TEST(LocalizedNumberFormatTest, WritesAndReadsNumbersInTheLocale) {
    struct Case {
        std::string locale;
        FractionDigits digits;
        double value;
        std::string text;
    };
    // With an empty FractionDigits, only the needed digits appear: 3 gives "3" and 4.5 gives
    // "4.5". With {2, 2}, exactly two fraction digits appear: 2 becomes "2.00", and 1234.5 in
    // de_DE becomes "1.234,50" with the marks swapped.
    const Case cases[] = {
        {"en_US.UTF-8", {}, 3, "3"},
        {"en_US.UTF-8", {}, 4.5, "4.5"},
        {"en_US.UTF-8", {}, 1234.5, "1,234.5"},
        {"en_US.UTF-8", {2, 2}, 2, "2.00"},
        {"en_US.UTF-8", {2, 2}, 0.25, "0.25"},
        {"de_DE.UTF-8", {}, 4.5, "4,5"},
        {"de_DE.UTF-8", {2, 2}, 1234.5, "1.234,50"},
        {"fr_FR", {}, 1234.5, "1\u202f234,5"},
    };
    for (const auto& testCase : cases) {
        const LocalizedNumberFormat format(testCase.locale, testCase.digits);
        EXPECT_EQ(format.format(testCase.value), testCase.text) << testCase.locale << " " << testCase.value;
        // parse must return exactly the formatted value, grouping separators included; for
        // example, "1,234.5" reads back as 1234.5.
        EXPECT_EQ(format.parse(testCase.text), testCase.value) << testCase.locale << " " << testCase.text;
    }
}

TEST(LocalizedNumberFormatTest, ReadsOnlyTextThatIsWhollyANumber) {
    const LocalizedNumberFormat english("en_US", {2, 2});
    const LocalizedNumberFormat german("de_DE", {2, 2});
    struct Case {
        const LocalizedNumberFormat& format;
        std::string text;
        std::optional<double> value;
    };
    // Surrounding spaces are dropped and a leading minus is accepted. Trailing text such as "h",
    // empty or blank text, and letters give no value at all.
    const Case cases[] = {
        {english, " 2.5 ", 2.5},      {english, "2.5h", std::nullopt},
        {english, "", std::nullopt},  {english, "abc", std::nullopt},
        {english, "-1", -1},          {german, "2,5", 2.5},
        {german, "  ", std::nullopt},
    };
    for (const auto& testCase : cases) EXPECT_EQ(testCase.format.parse(testCase.text), testCase.value) << testCase.text;
}

TEST(PosixLocaleTest, TakesTheCategoryAfterLcAllAndBeforeLang) {
    InMemoryProcessEnvironment environment(std::map<std::string, std::string, std::less<>>{{"LANG", "de_DE.UTF-8"}});
    EXPECT_EQ(posixLocale(environment, "LC_NUMERIC"), "de_DE.UTF-8");
    environment.set("LC_NUMERIC", "fr_FR");
    EXPECT_EQ(posixLocale(environment, "LC_NUMERIC"), "fr_FR");
    EXPECT_EQ(posixLocale(environment, "LC_MESSAGES"), "de_DE.UTF-8");
    environment.set("LC_ALL", "en_GB");
    EXPECT_EQ(posixLocale(environment, "LC_NUMERIC"), "en_GB");
    // An environment with no locale variables gives "C".
    EXPECT_EQ(posixLocale(InMemoryProcessEnvironment{}, "LC_NUMERIC"), "C");
    // icuLocaleName drops the encoding and the modifier, and maps POSIX to the root locale.
    EXPECT_EQ(icuLocaleName("en_US.UTF-8@euro"), "en_US");
    EXPECT_EQ(icuLocaleName("POSIX"), "root");
}

}  // namespace
}  // namespace tidewell::platform
