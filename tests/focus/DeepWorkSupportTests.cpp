/*
 * Tests for two Deep Work helpers. One is the settings draft's validation and equality: minimum
 * and maximum hours must each lie within 0.25 to 24, the maximum must not be below the minimum,
 * and days per week must be 1 to 7. The other is the info sheet, whose texts, fixed frame and Done
 * button are checked through a ViewHost.
 */
#include "focus/DeepWorkInfoSheet.h"
#include "focus/DeepWorkSettingsDraft.h"
#include "platform/async/MainActor.h"
#include "platform/ui/Binding.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using ::testing::ElementsAreArray;
namespace kind = platform::ui::kind;
namespace ui = platform::ui;

constexpr auto minimumRange = "Minimum hours must be between 0.25 and 24.";
constexpr auto maximumRange = "Maximum hours must be between 0.25 and 24.";
constexpr auto ordering = "Maximum hours must be greater than or equal to minimum hours.";
constexpr auto daysRange = "Days per week must be between 1 and 7.";

// Messages come in a fixed order: minimum range, maximum range, ordering, days. Bounds are
// inclusive, so 0.25, 24, 1 and 7 pass while 0.24, 24.01, 0 and 8 fail. NaN fails its range check
// but never triggers the ordering message, because every comparison with NaN is false. An infinite
// minimum fails both its range and the ordering against 4. Equal minus infinities fail only their
// ranges.
TEST(DeepWorkSettingsDraftTest, ValidationMessagesFollowTheChecksInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The days value is a 64-bit integer, so its lowest value is also checked against the range.
    const struct {
        DeepWorkSettingsDraft draft;
        std::vector<std::string> messages;
    } cases[] = {
        {{2.0, 4.0, 4}, {}},
        {{0.25, 24, 1}, {}},
        {{24, 24, 7}, {}},
        {{3, 3, 4}, {}},
        {{0.24, 4, 4}, {minimumRange}},
        {{2, 24.01, 4}, {maximumRange}},
        {{5, 3, 4}, {ordering}},
        {{30, 2, 4}, {minimumRange, ordering}},
        {{30, 25, 0}, {minimumRange, maximumRange, ordering, daysRange}},
        {{2, 4, 0}, {daysRange}},
        {{2, 4, 8}, {daysRange}},
        {{2, 4, std::numeric_limits<std::int64_t>::min()}, {daysRange}},
        {{nan, 4, 4}, {minimumRange}},
        {{2, nan, 4}, {maximumRange}},
        {{nan, nan, 4}, {minimumRange, maximumRange}},
        {{infinity, 4, 4}, {minimumRange, ordering}},
        {{-infinity, -infinity, 4}, {minimumRange, maximumRange}},
    };
    for (const auto& testCase : cases) {
        const auto& draft = testCase.draft;
        EXPECT_THAT(draft.validationMessages(), ElementsAreArray(testCase.messages))
            << draft.minimumHours << " " << draft.maximumHours << " " << draft.daysPerWeek;
    }
}

// Equality compares the three values with plain ==, so a draft holding NaN is unequal even to
// itself.
TEST(DeepWorkSettingsDraftTest, DraftsAreEqualByTheirThreeValuesAndNaNIsEqualToNothing) {
    const DeepWorkSettingsDraft start{2.0, 4.0, 4};
    EXPECT_EQ(start, (DeepWorkSettingsDraft{2.0, 4.0, 4}));
    for (const DeepWorkSettingsDraft& changed :
         {DeepWorkSettingsDraft{2.5, 4.0, 4}, DeepWorkSettingsDraft{2.0, 3.0, 4}, DeepWorkSettingsDraft{2.0, 4.0, 5}})
        EXPECT_NE(start, changed);
    const DeepWorkSettingsDraft notANumber{std::numeric_limits<double>::quiet_NaN(), 4.0, 4};
    EXPECT_NE(notANumber, notANumber);
}

TEST(DeepWorkInfoSheetTest, ShowsTheFixedTextsInAFixedFrameAndDoneDismissesIt) {
    platform::MainActor mainActor;
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    // An owning binding holds its own value, so the test can read it after Done flips it to false.
    auto isPresented = ui::Binding<bool>::owning(true);
    const auto host = ui::ViewHost::create(
        ui::Text("Focus tab").sheet(isPresented, [] { return ui::View(DeepWorkInfoSheet{}); }), mainActor, clock);

    // Texts are collected in tree order, so the expected list also fixes their layout order,
    // starting with the host's own "Focus tab" under the sheet.
    std::vector<std::string> texts;
    for (const auto* node : host->tree().findAll([](const ui::Node& node) { return node.is<kind::Text>(); }))
        texts.push_back(node->as<kind::Text>()->text);
    EXPECT_THAT(texts, ElementsAreArray(
                           {"Focus tab", "Deep Work", "Uninterrupted time for work that needs your full attention.",
                            "Done", "Starting a session",
                            "Choose 30 or 60 minutes, then start focus. Tidewell blocks your selected apps and "
                            "websites until you finish, stop early, or the timer ends.",
                            "Session lengths",
                            "30m gives you 25 minutes of focus and a 5 minute break. 60m gives you 50 minutes of "
                            "focus and a 10 minute break.",
                            "Your targets",
                            "Targets are about showing up at a pace you can sustain. Completed sessions count "
                            "toward your balanced deep work rhythm."}));
    // The sheet is found by its fixed 520 by 430 frame, which must enclose the last section.
    const ui::Node* sheet = host->tree().find([](const ui::Node& node) {
        const auto* frame = node.modifier<ui::Frame>();
        return frame && frame->width == 520 && frame->height == 430;
    });
    ASSERT_NE(sheet, nullptr);
    EXPECT_NE(sheet->findText("Your targets"), nullptr);

    // Done writes false through the binding, and the sheet's texts are gone from the rebuilt tree.
    ASSERT_TRUE(host->press(*host->tree().findText("Done")->enclosing<kind::Button>()));
    EXPECT_FALSE(isPresented.get());
    EXPECT_EQ(host->tree().findText("Deep Work"), nullptr);
}

}  // namespace
}  // namespace tidewell
