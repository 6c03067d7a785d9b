/*
 * Renders the Deep Work settings form from a binding to the shared draft. Each field binds to one
 * member of that draft through member(), so an edit reads the whole draft, changes that member and
 * writes the draft back. A render reads the draft once, and uses that copy for the days caption
 * and the validation feedback. Hour text goes through deepWorkHoursText with a locale number
 * format made on each render, while the days stepper writes its integer straight into the draft.
 */
#include "app/board/TidewellSettingsFormPreview.h"

#include "app/common/DeepWorkHoursText.h"

#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellFeedbackView.h"
#include "platform/foundation/LocalizedNumberFormat.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <fmt/format.h>

#include <memory>
#include <string>

namespace tidewell::app {

using namespace platform::ui;

namespace {

// The draft binding only takes whole values, so the setter copies the draft as it stands when the
// write runs, changes one member and sets the copy. Two fields written one after the other
// therefore each keep the other's latest value.
template <class Field>
Binding<Field> member(const Binding<DeepWorkSettingsDraft>& draft, Field DeepWorkSettingsDraft::*field) {
    return Binding<Field>{[draft, field] { return draft.get().*field; },
                          [draft, field](Field value) {
                              DeepWorkSettingsDraft changed = draft.get();
                              changed.*field = value;
                              draft.set(changed);
                          }};
}

// Shows the hours with exactly two fraction digits in the locale.
View hoursField(std::string label, Binding<double> hours,
                const std::shared_ptr<const platform::LocalizedNumberFormat>& numbers) {
    // The label sits 4 points above the field and both are leading-aligned. The field is fixed at
    // 92 points wide with its height left free, and typed text that does not parse leaves the
    // hours unchanged.
    return VStack({tidewellStyledText(label, TidewellTextStyle::meta, tidewellMutedForeground()),
                   TextField(label, deepWorkHoursText(hours, numbers))
                       // The rounded-border field look.
                       .padding(EdgeInsets{4, 6, 4, 6})
                       .background(RoundedRectangle(6).fill(tidewellBackground()))
                       .overlay(RoundedRectangle(6).stroke(tidewellBorder(), {1}))
                       .frame(Frame::fixed(92, std::nullopt))},
                  HorizontalAlignment::leading, 4);
}

// No messages gives the active-tone check. Any messages give the destructive tone with all of them
// joined by single spaces, so "A." and "B." read "A. B.".
View validationFeedback(const DeepWorkSettingsDraft& draft) {
    const auto messages = draft.validationMessages();
    if (messages.empty()) {
        return TidewellFeedbackView{"Valid settings", "This matches the web settings validation.",
                                    TidewellPillTone::active, "checkmark.circle.fill"};
    }
    return TidewellFeedbackView{"Validation", fmt::format("{}", fmt::join(messages, " ")),
                                TidewellPillTone::destructive, "xmark.circle.fill"};
}

}  // namespace

View TidewellSettingsFormPreview::body(BuildContext& context) const {
    // Read once so that the days caption and the validation feedback describe the same draft.
    const DeepWorkSettingsDraft current = draft.get();
    // Minimum and maximum fraction digits are both 2, so 1.5 hours shows as 1.50 where the locale
    // uses a point.
    const auto numbers = std::make_shared<const platform::LocalizedNumberFormat>(context.environment().locale,
                                                                                 platform::FractionDigits{2, 2});
    const View daysLabel = VStack({tidewellStyledText("Days", TidewellTextStyle::meta, tidewellMutedForeground()),
                                   tidewellStyledText(std::to_string(current.daysPerWeek) + " / week",
                                                      TidewellTextStyle::caption, tidewellForeground())},
                                  HorizontalAlignment::leading, 2);
    // The title block comes first, then one row with the two hour fields and the days stepper,
    // then the feedback. The stepper keeps the days between 1 and 7, while the hour fields take
    // any number the locale parses.
    return VStack({VStack({tidewellStyledText("Balanced deep work", TidewellTextStyle::cardTitle, tidewellForeground()),
                           tidewellStyledText("Set a daily range and weekly rhythm that feels sustainable.",
                                              TidewellTextStyle::caption, tidewellMutedForeground())},
                          HorizontalAlignment::leading, 3),
                   HStack({hoursField("Minimum", member(draft, &DeepWorkSettingsDraft::minimumHours), numbers),
                           hoursField("Maximum", member(draft, &DeepWorkSettingsDraft::maximumHours), numbers),
                           Stepper(daysLabel, member(draft, &DeepWorkSettingsDraft::daysPerWeek), std::int64_t{1},
                                   std::int64_t{7})},
                          VerticalAlignment::center, 8),
                   validationFeedback(current)},
                  HorizontalAlignment::leading, 10);
}

}  // namespace tidewell::app
