/*
 * Tests for the onboarding key and for copying the apps chosen during onboarding to routine
 * blocklists. The key test traces token payloads to keys, and the fixture's helpers read the key,
 * run the copy, and read the selections file as text, so tests can compare it before and after.
 */
#include "app/popover/OnboardingMarker.h"
#include "app/support/PopoverFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tidewell::app {
namespace {

// The key is the subject trimmed, lowercased and with dots turned to underscores, else the email
// the same way, else "anonymous". An empty or blank subject gives an empty suffix instead of
// falling back to the email, and every key has one dot, the prefix's.
TEST(OnboardingSelectionKey, IsThePrefixAndTheNormalisedSubjectElseEmailElseAnonymous) {
    const struct {
        std::string payload;
        std::string key;
    } cases[] = {
        {R"({"sub":"  User.Abc.DEF\n","email":"ada@example.com"})", "__mac_onboarding__.user_abc_def"},
        {R"({"email":" Ada.Lovelace@Example.COM "})", "__mac_onboarding__.ada_lovelace@example_com"},
        {R"({"name":"Ada"})", "__mac_onboarding__.anonymous"},
        {R"({"sub":"","email":"ada@example.com"})", "__mac_onboarding__."},
        {R"({"sub":" \n ","email":"ada@example.com"})", "__mac_onboarding__."},
    };
    for (const auto& [payload, key] : cases) {
        const std::string built = onboardingSelectionBlocklistID(AuthToken(testing::jwt(payload)));
        EXPECT_EQ(built, key) << payload;
        EXPECT_EQ(std::ranges::count(built, '.'), 1) << payload;
    }
}

class OnboardingCopyTest : public testing::PopoverFixture {
protected:
    std::string key() const { return onboardingSelectionBlocklistID(*authStore->token()); }
    bool copy() { return copyOnboardingAppSelections(key(), *routineStore, *focusSessionStore, *selectionStore); }
    std::string fileText() const {
        std::ifstream file(selectionsFile);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

// Only blocklists that a routine names receive the apps, so "unused" stays empty, and the key
// keeps its own copy; the file on disk shows the write.
TEST_F(OnboardingCopyTest, CopiesTheChosenAppsToEveryRoutineBlocklistAndKeepsThemUnderTheKey) {
    signIn();
    loadAccount({{.id = "workday"}, {.id = "evening"}, {.id = "unused"}},
                {routineOver("workday"), routineOver("evening")});
    for (const auto& [id, name] : {std::pair{"org.gnome.Maps", "Maps"}, {"steam", "Steam"}, {"discord", "Discord"}})
        ASSERT_TRUE(selectionStore->add(app(id, name), key()));

    EXPECT_TRUE(copy());

    const auto chosen = selectionStore->apps(key());
    EXPECT_EQ(chosen.size(), 3u);
    EXPECT_EQ(selectionStore->apps("workday"), chosen);
    EXPECT_EQ(selectionStore->apps("evening"), chosen);
    EXPECT_TRUE(selectionStore->apps("unused").empty());
    EXPECT_EQ(*routineStore->onboardingError, std::nullopt);
    EXPECT_NE(fileText().find("evening"), std::string::npos);
}

// Each case returns false. The first two record their message; with nothing chosen no message is
// set. State is reset at the start of every case.
TEST_F(OnboardingCopyTest, AFailedCopyRecordsItsMessageAndReportsFalse) {
    struct Case {
        std::string name;
        std::vector<ScheduledWebsiteBlockingSession> routines;
        bool chooseApp;
        bool breakFile;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"no routine blocklist", {}, true, false, std::string(missingOnboardingTargetsMessage)},
        {"the file cannot be written",
         {routineOver("workday")},
         true,
         true,
         std::string(onboardingSelectionsSaveFailedMessage)},
        {"nothing chosen", {routineOver("workday")}, false, false, std::nullopt},
    };
    signIn();
    for (const auto& [name, routines, chooseApp, breakFile, error] : cases) {
        ASSERT_TRUE(selectionStore->clearAll());
        routineStore->onboardingError = std::nullopt;
        loadAccount({{.id = "workday"}}, routines);
        if (chooseApp) {
            ASSERT_TRUE(selectionStore->add(app("steam", "Steam"), key()));
        }
        const std::string before = fileText();
        // Replacing the folder with a file makes the save fail.
        if (breakFile) {
            // Even for a privileged user, a file cannot be written where a folder has become a file.
            std::filesystem::remove_all(selectionsFile.parent_path());
            std::ofstream(selectionsFile.parent_path()) << "in the way";
        }

        EXPECT_FALSE(copy()) << name;

        EXPECT_EQ(*routineStore->onboardingError, error) << name;
        EXPECT_TRUE(selectionStore->apps("workday").empty()) << name;
        EXPECT_EQ(selectionStore->apps(key()).size(), chooseApp ? 1u : 0u) << name;
        // Restores the folder so the next case can write; the other cases must leave the file as
        // it was.
        if (breakFile) {
            std::filesystem::remove(selectionsFile.parent_path());
            std::filesystem::create_directories(selectionsFile.parent_path());
        } else {
            EXPECT_EQ(fileText(), before) << name;
        }
    }
}

}  // namespace
}  // namespace tidewell::app
