/*
 * Builds the Deep Work settings detail screen: a header with Back, a scrolling area with a rhythm
 * card and a distractions card, and a footer with Cancel and Save. DeepWorkSettingsScreen::body
 * makes a fresh DeepWorkSettingsContent on each build. That content copies the popover's draft
 * once and makes one locale number format with exactly two fraction digits. Field edits go through
 * bindings that read the draft from the live PopoverState and write it back through change. The
 * copied draft drives only the days label, the validation feedback and whether Save is enabled.
 */
#include "app/popover/DeepWorkSettingsScreen.h"

#include "app/common/DeepWorkHoursText.h"

#include "app/popover/DetailScreens.h"
#include "blocking/routines/MacRoutine.h"
#include "design/TidewellCard.h"
#include "design/TidewellDesign.h"
#include "design/TidewellFeedbackView.h"
#include "onboarding/AppBlockingSelectionEditorView.h"
#include "platform/foundation/LocalizedNumberFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <fmt/format.h>

#include <memory>
#include <numeric>
#include <utility>

namespace tidewell::app {

using namespace platform::ui;

namespace {

using Draft = DeepWorkSettingsDraft;

// Binding exposes only the whole PopoverState, so changing one field means taking a copy, letting
// `edit` change it and setting the copy back; editing what get returns without the final set would
// change nothing.
void change(const Binding<PopoverState>& state, const std::function<void(PopoverState&)>& edit) {
    PopoverState changed = state.get();
    edit(changed);
    state.set(std::move(changed));
}

// Joins with single spaces, starting from the first message and appending the rest: {"A.", "B.",
// "C."} gives "A. B. C.", a single message comes back unchanged, and an empty list gives an empty
// string, which accumulate cannot produce because front needs an element.
std::string joined(const std::vector<std::string>& messages) {
    if (messages.empty()) return {};
    return std::accumulate(std::next(messages.begin()), messages.end(), messages.front(),
                           [](std::string text, const std::string& next) { return std::move(text) + " " + next; });
}

// Gives a control the shared input look: 10 points of padding leading and trailing, none top and
// bottom, a fixed 36-point height with free width, and a 6-point rounded background stroked with a
// 1-point border.
View fieldFrame(View control) {
    return control.padding(EdgeInsets{0, 10, 0, 10})
        .frame(Frame::fixed(std::nullopt, 36))
        .background(RoundedRectangle(6).fill(tidewellBackground()))
        .overlay(RoundedRectangle(6).stroke(tidewellBorder(), {1}));
}

// Puts a caption-style label 6 points above the framed control, both aligned to the leading edge.
View labelled(std::string label, View control) {
    return VStack({tidewellStyledText(std::move(label), TidewellTextStyle::caption, tidewellForeground()),
                   fieldFrame(std::move(control))},
                  HorizontalAlignment::leading, 6);
}

class DeepWorkSettingsContent final {
public:
    // draft_ is copied from the state once, here, so the values read from it stay as they were at
    // build time, while the field bindings read the state anew on every get; hours_ is shared so
    // that both hours fields use one format.
    DeepWorkSettingsContent(const DeepWorkSettingsScreen& screen, std::string locale)
        : screen_(screen),
          draft_(screen.state.get().deepWorkSettingsDraft),
          hours_(std::make_shared<const platform::LocalizedNumberFormat>(locale, platform::FractionDigits{2, 2})) {}

    // Dividers separate the fixed header and footer from the scrolling middle, with no extra
    // spacing between them.
    View body() const {
        return VStack({header(), Divider(), content(), Divider(), footer()}, HorizontalAlignment::leading, 0);
    }

private:
    // Back sets the detail screen to none, returning to the tabs; the caption is allowed to grow
    // vertically so the long sentence wraps rather than being cut.
    View header() const {
        return HStack(
                   {Button(Label("Back", "chevron.left"), showDetailScreen(screen_.state, std::nullopt))
                        .modifier(tidewellSecondaryButton()),
                    VStack(
                        {tidewellStyledText("Deep Work Settings", TidewellTextStyle::sectionTitle, tidewellForeground())
                             .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                         tidewellStyledText("Set a sustainable focus rhythm and choose what gets blocked when you "
                                            "start a deep work session.",
                                            TidewellTextStyle::caption, tidewellMutedForeground())
                             .fixedSize(false, true)},
                        HorizontalAlignment::leading, 4),
                    Spacer(0)},
                   VerticalAlignment::top, 12)
            .padding(16)
            .background(View(tidewellCardColor()));
    }

    // The backdrop is the secondary colour at 0.34 opacity with a 120-point band of the primary
    // colour at 0.08 opacity pinned to its top; the stack inside the scroll view fills the
    // available width.
    View content() const {
        const View backdrop = ZStack({View(tidewellSecondary().opacity(0.34)),
                                      View(tidewellPrimary().opacity(0.08)).frame(Frame::fixed(std::nullopt, 120))},
                                     Alignment::top());
        return ScrollView(VStack({rhythmCard(), distractionsCard()}, HorizontalAlignment::leading, 16)
                              .padding(16)
                              .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity)))
            .background(backdrop);
    }

    View rhythmCard() const {
        return TidewellCard{VStack(
            {VStack({tidewellStyledText("Balanced deep work", TidewellTextStyle::cardTitle, tidewellForeground())
                         .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                     tidewellStyledText("Set a daily range and weekly rhythm that feels sustainable, not a sprint you "
                                        "can't keep up. Only completed Deep Work sessions count.",
                                        TidewellTextStyle::caption, tidewellMutedForeground())
                         .fixedSize(false, true)},
                    HorizontalAlignment::leading, 4),
             VStack({labelled("Minimum hours", hoursField("Minimum hours", &Draft::minimumHours)),
                     labelled("Maximum hours", hoursField("Maximum hours", &Draft::maximumHours)),
                     labelled("Days per week", daysPerWeekField().accessibilityLabel("Days per week"))},
                    HorizontalAlignment::leading, 12),
             feedback()},
            HorizontalAlignment::leading, 16)};
    }

    // The member pointer picks which draft field this field edits, so one builder serves both
    // minimum and maximum hours; the binding captures the state binding and the pointer by value
    // and reads the live state each time, not draft_.
    View hoursField(std::string title, double Draft::*field) const {
        const Binding<double> hours{
            [state = screen_.state, field] { return state.get().deepWorkSettingsDraft.*field; },
            [state = screen_.state, field](double value) {
                // Each keystroke that yields a value writes the whole PopoverState back through
                // change.
                change(state, [&](PopoverState& popover) { popover.deepWorkSettingsDraft.*field = value; });
            }};
        return TextField(std::move(title), deepWorkHoursText(hours, hours_))
            .modifier(tidewellText(TidewellTextStyle::body));
    }

    // The stepper is bounded to 1 through 7 days, while its label is formatted from the copied
    // draft_, e.g. a daysPerWeek of 5 reads "5 days".
    View daysPerWeekField() const {
        const auto state = screen_.state;
        return Stepper(tidewellStyledText(fmt::format("{} days", draft_.daysPerWeek), TidewellTextStyle::body,
                                          tidewellForeground()),
                       Binding<std::int64_t>([state] { return state.get().deepWorkSettingsDraft.daysPerWeek; },
                                             [state](std::int64_t days) {
                                                 // As with the hours fields, the step writes into the
                                                 // live state, not into draft_.
                                                 change(state, [&](PopoverState& popover) {
                                                     popover.deepWorkSettingsDraft.daysPerWeek = days;
                                                 });
                                             }),
                       std::int64_t{1}, std::int64_t{7});
    }

    // No messages gives the positive confirmation; otherwise all messages are shown joined into
    // one sentence run with a destructive tone, e.g. two messages become one line.
    View feedback() const {
        const auto messages = draft_.validationMessages();
        if (messages.empty()) {
            return TidewellFeedbackView{"Settings are valid",
                                        "This follows the same bounds as the web Deep Work settings form.",
                                        TidewellPillTone::active, "checkmark.circle.fill"};
        }
        return TidewellFeedbackView{"Check these values", joined(messages), TidewellPillTone::destructive,
                                    "xmark.circle.fill"};
    }

    // The editor shows the Deep Work blocklists for the current snapshot and session, and
    // dereferences both the blocking store and its snapshot, so both must be present. Its
    // select-apps action opens app selection with the DeepWorkSettings source, which
    // returnFromAppSelection maps back to this screen.
    View distractionsCard() const {
        const auto& stores = screen_.root.inputs.stores;
        return TidewellCard{VStack(
            {VStack({tidewellStyledText("Distractions", TidewellTextStyle::cardTitle, tidewellForeground())
                         .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                     tidewellStyledText("Choose what Tidewell blocks while you are in a deep work session.",
                                        TidewellTextStyle::caption, tidewellMutedForeground())},
                    HorizontalAlignment::leading, 4),
             AppBlockingSelectionEditorView{
                 .blocklists =
                     deepWorkBlocklists(*stores.blockingDataStore->snapshot, stores.focusSessionStore->session()),
                 .selectionStore = stores.appBlockingSelectionStore,
                 .onSelectApps =
                     showDetailScreen(screen_.state, PopoverDetailScreen{PopoverDetailScreen::AppSelection{
                                                         AppSelectionSource{AppSelectionSource::DeepWorkSettings{}}}}),
                 .services = screen_.root.services->appSelection,
             }},
            HorizontalAlignment::leading, 16)};
    }

    // Save is disabled while the copied draft has any validation message, so it can only be
    // pressed when the feedback card shows the valid state.
    View footer() const {
        return HStack(
                   {Button("Cancel", showDetailScreen(screen_.state, std::nullopt)).modifier(tidewellSecondaryButton()),
                    Spacer(),
                    Button("Save settings", showDetailScreen(screen_.state, std::nullopt))
                        .modifier(tidewellPrimaryButton())
                        .disabled(!draft_.validationMessages().empty())},
                   VerticalAlignment::center)
            .padding(16)
            .background(View(tidewellCardColor()));
    }

    // A reference, so this content must not outlive the screen; body builds it and uses it within
    // one call.
    const DeepWorkSettingsScreen& screen_;
    Draft draft_;
    std::shared_ptr<const platform::LocalizedNumberFormat> hours_;
};

}  // namespace

// The locale from the build environment decides how the hours fields format and read numbers.
View DeepWorkSettingsScreen::body(BuildContext& context) const {
    return DeepWorkSettingsContent(*this, context.environment().locale).body();
}

}  // namespace tidewell::app
