/*
 * Checks MacRoutineDraft, the editable form of a scheduled routine. fromSession copies a
 * ScheduledWebsiteBlockingSession into a draft, filling defaults and normalising permanent-type
 * routines. validationErrors returns the draft's problems in a fixed check order. The validation
 * cases each start from one valid draft and change a few fields, so each expected list shows which
 * checks fire together and which are skipped. A last case pins the raw text of each error.
 */
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "blocking/routines/MacRoutineDraft.h"

namespace tidewell {
namespace {

using enum WebsiteBlockingWeekday;
using enum MacRoutineValidationError;

// A 09:00–17:00 Monday draft with a name and a blocklist, which passes every check. Each
// validation case changes only what it tests.
MacRoutineDraft validDraft() {
    return {.name = "Evening",
            .startTimeHour = 9,
            .startTimeMinute = 0,
            .endTimeHour = 17,
            .endTimeMinute = 0,
            .repeatOn = {monday},
            .blocklistIds = {"b1"}};
}

TEST(MacRoutineDraft, FromSessionCopiesTheRoutine) {
    const ScheduledWebsiteBlockingSession routine{.id = "r",
                                                  .name = "Evening",
                                                  .type = ScheduledWebsiteBlockingSessionType::windDown,
                                                  .startTimeHour = 22,
                                                  .startTimeMinute = 15,
                                                  .endTimeHour = 6,
                                                  .endTimeMinute = 45,
                                                  .repeatOn = {friday, monday},
                                                  .blocklistIds = {"b2", "b1"}};
    // The session leaves activated and isPermanent unset, and the draft gets true and false. Other
    // fields, including the order of days and blocklists, are copied as they stand.
    EXPECT_EQ(MacRoutineDraft::fromSession(routine),
              (MacRoutineDraft{.name = "Evening",
                               .type = ScheduledWebsiteBlockingSessionType::windDown,
                               .activated = true,
                               .isPermanent = false,
                               .startTimeHour = 22,
                               .startTimeMinute = 15,
                               .endTimeHour = 6,
                               .endTimeMinute = 45,
                               .repeatOn = {friday, monday},
                               .blocklistIds = {"b2", "b1"}}));
    auto switchedOff = routine;
    switchedOff.activated = false;
    // Both flags are copied as set, without the normalisation that the permanent type triggers.
    switchedOff.isPermanent = true;
    const MacRoutineDraft draft = MacRoutineDraft::fromSession(switchedOff);
    EXPECT_FALSE(draft.activated);
    EXPECT_TRUE(draft.isPermanent);
    EXPECT_EQ(draft.startTimeHour, 22) << "only the permanent type clears the times";
}

TEST(MacRoutineDraft, APermanentTypeRoutineEditsAsPermanentEveryDay) {
    const ScheduledWebsiteBlockingSession routine{.id = "r",
                                                  .name = "Quit",
                                                  .type = ScheduledWebsiteBlockingSessionType::permanentRoutine,
                                                  .isPermanent = false,
                                                  .startTimeHour = 22,
                                                  .endTimeHour = 6,
                                                  .repeatOn = {monday},
                                                  .blocklistIds = {"b"}};
    // The permanent type forces isPermanent even though the session says false. It also zeroes all
    // four time fields and selects every day in Monday-first order, so the draft validates.
    const MacRoutineDraft draft = MacRoutineDraft::fromSession(routine);
    EXPECT_TRUE(draft.isPermanent);
    EXPECT_EQ(draft.type, ScheduledWebsiteBlockingSessionType::permanentRoutine);
    EXPECT_EQ(std::vector({draft.startTimeHour, draft.startTimeMinute, draft.endTimeHour, draft.endTimeMinute}),
              std::vector<std::int64_t>(4, 0));
    EXPECT_EQ(draft.repeatOn, (std::vector{monday, tuesday, wednesday, thursday, friday, saturday, sunday}));
    EXPECT_TRUE(draft.validationErrors().empty());
}

TEST(MacRoutineDraft, ValidationErrorsInCheckOrder) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    constexpr auto smallest = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* label;
        void (*change)(MacRoutineDraft&);
        std::vector<MacRoutineValidationError> errors;
    };
    // The expected lists show the check order: name, days, blocklists, then at most one time
    // problem. A permanent draft skips the time checks entirely.
    const std::vector<Case> cases = {
        {"valid", [](MacRoutineDraft&) {}, {}},
        {"blank name, no days, no blocklists",
         [](MacRoutineDraft& d) {
             // Whitespace, including a no-break space, counts as a blank name.
             d.name = " \n\u00a0";
             d.repeatOn.clear();
             d.blocklistIds.clear();
         },
         {nameRequired, dayRequired, blocklistRequired}},
        {"everything wrong but permanent",
         [](MacRoutineDraft& d) {
             d.name.clear();
             d.repeatOn.clear();
             d.blocklistIds.clear();
             // Permanent drafts skip the time checks, so the equal 09:00 times add no error here.
             d.isPermanent = true;
             d.endTimeHour = 9;
         },
         {nameRequired, dayRequired, blocklistRequired}},
        {"no days and same times",
         [](MacRoutineDraft& d) {
             d.repeatOn.clear();
             d.endTimeHour = 9;
         },
         {dayRequired, sameStartAndEndTime}},
        {"09:00 - 09:00", [](MacRoutineDraft& d) { d.endTimeHour = 9; }, {sameStartAndEndTime}},
        {"09:00 - 09:14",
         [](MacRoutineDraft& d) {
             d.endTimeHour = 9;
             d.endTimeMinute = 14;
         },
         {minimumDuration}},
        {"09:00 - 09:15",
         [](MacRoutineDraft& d) {
             // 09:00–09:14 is 14 minutes and fails, while 09:00–09:15 passes, so the minimum is 15
             // minutes and that length is allowed.
             d.endTimeHour = 9;
             d.endTimeMinute = 15;
         },
         {}},
        {"08:50 - 09:04 across the hour",
         [](MacRoutineDraft& d) {
             // Minutes are counted across the hour: 8*60+50 = 530 and 9*60+4 = 544, a 14-minute
             // gap.
             d.startTimeHour = 8;
             d.startTimeMinute = 50;
             d.endTimeHour = 9;
             d.endTimeMinute = 4;
         },
         {minimumDuration}},
        {"23:55 - 00:05 over midnight",
         [](MacRoutineDraft& d) {
             // An end earlier than the start crosses midnight. These cases show such windows pass,
             // although 23:55–00:05 is 10 minutes and 23:59–00:00 is 1.
             d.startTimeHour = 23;
             d.startTimeMinute = 55;
             d.endTimeHour = 0;
             d.endTimeMinute = 5;
         },
         {}},
        {"23:59 - 00:00 over midnight",
         [](MacRoutineDraft& d) {
             d.startTimeHour = 23;
             d.startTimeMinute = 59;
             d.endTimeHour = 0;
         },
         {}},
        {"60 minutes written as 0:60",
         [](MacRoutineDraft& d) {
             // Minutes are not range-checked: 0:60 is 0*60+60 = 60 minutes, the same as 1:00, so
             // start and end are equal.
             d.startTimeHour = 1;
             d.endTimeHour = 0;
             d.endTimeMinute = 60;
         },
         {sameStartAndEndTime}},
        {"permanent with equal times",
         [](MacRoutineDraft& d) {
             d.isPermanent = true;
             d.endTimeHour = 9;
         },
         {}},
        {"start hour overflows", [](MacRoutineDraft& d) { d.startTimeHour = largest; }, {invalidTime}},
        {"end minute overflows",
         [](MacRoutineDraft& d) {
             // 1*60 plus the largest int64 minute overflows. That gives invalidTime alone, with no
             // duration error.
             d.endTimeHour = 1;
             d.endTimeMinute = largest;
         },
         {invalidTime}},
        {"blank name and overflow",
         [](MacRoutineDraft& d) {
             d.name.clear();
             // invalidTime follows nameRequired when both apply.
             d.endTimeHour = smallest;
         },
         {nameRequired, invalidTime}},
        {"overflow on a permanent routine",
         [](MacRoutineDraft& d) {
             // Even an overflowing hour raises nothing once the draft is permanent.
             d.isPermanent = true;
             d.endTimeHour = smallest;
         },
         {}},
        {"far apart without overflow",
         [](MacRoutineDraft& d) {
             // These hours are a sixtieth of the int64 limits, so they convert to minutes without
             // overflow. No error follows, and hours are not bounded to a single day.
             d.startTimeHour = smallest / 60;
             d.endTimeHour = largest / 60;
         },
         {}},
    };
    for (const Case& validation : cases) {
        MacRoutineDraft draft = validDraft();
        validation.change(draft);
        EXPECT_EQ(draft.validationErrors(), validation.errors) << validation.label;
    }
}

TEST(MacRoutineDraft, ValidationErrorRawValues) {
    const std::vector<std::pair<MacRoutineValidationError, std::string_view>> cases = {
        {nameRequired, "nameRequired"},           {dayRequired, "dayRequired"},
        {blocklistRequired, "blocklistRequired"}, {sameStartAndEndTime, "sameStartAndEndTime"},
        {minimumDuration, "minimumDuration"},     {invalidTime, "invalidTime"},
    };
    for (const auto& [error, text] : cases) {
        // rawValue gives each error's case name as text.
        EXPECT_EQ(rawValue(error), text);
    }
}

}  // namespace
}  // namespace tidewell
