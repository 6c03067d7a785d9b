/*
 * Draws the onboarding window from a MacAccountOnboardingFlow kept in view state. The window has
 * an optional notice banner, scrolling step content under a progress bar and title, and a footer
 * with Back and the primary button. Every control edits the flow through update. While
 * isPickingApps is set, the body returns the app selection screen instead. The selected app count
 * is read from the selection store under selectionBlocklistID on each build. The primary button
 * runs continueOnboarding; when the result is completing, it spawns completeOnboarding on the main
 * actor, whose result decides whether onFinish runs.
 */
#include "onboarding/MacAccountOnboardingView.h"

#include "design/TidewellCard.h"
#include "design/TidewellDesign.h"
#include "design/TidewellLoadingOverlay.h"
#include "onboarding/AppBlockingAppSelectionScreen.h"
#include "onboarding/AppSelectionViewParts.h"
#include "onboarding/FlowLayout.h"
#include "onboarding/MacAccountOnboardingFlow.h"
#include "platform/foundation/LocalizedNumberFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/Picker.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"

#include <string>
#include <utility>

namespace tidewell {

using namespace platform::ui;

namespace {

using Flow = State<MacAccountOnboardingFlow>;

// Read, change, write: the closure edits a copy, so the stored flow changes only through the
// single set at the end.
void update(const Flow& flow, const std::function<void(MacAccountOnboardingFlow&)>& change) {
    auto changed = flow.get();
    change(changed);
    flow.set(std::move(changed));
}

// Binds a control to one draft field through a member pointer. The getter reads the flow's current
// draft, and the setter goes through update. For example, draftField(flow,
// &MacAccountOnboardingDraft::wakeTimeHour) edits only the wake hour.
template <class T>
Binding<T> draftField(const Flow& flow, T MacAccountOnboardingDraft::*field) {
    return Binding<T>([flow, field] { return flow->draft.*field; },
                      [flow, field](T value) { update(flow, [&](auto& changed) { changed.draft.*field = value; }); });
}

// Pads a one-digit number with a leading zero: 7 becomes 07, and 15 stays 15.
std::string twoDigits(int number) {
    const std::string digits = std::to_string(number);
    return digits.size() < 2 ? "0" + digits : digits;
}

// Pairs each value with its two-digit label, in the order given, for the hour and minute pickers.
std::vector<std::pair<int, std::string>> pickerOptions(std::vector<int> numbers) {
    std::vector<std::pair<int, std::string>> options;
    for (const int number : numbers) options.emplace_back(number, twoDigits(number));
    return options;
}

// The hour choices, 0 to 23.
std::vector<int> hours() {
    std::vector<int> numbers;
    for (int hour = 0; hour < 24; ++hour) numbers.push_back(hour);
    return numbers;
}

// Cards of one step line up at the full width whatever their content.
View card(View content) {
    return TidewellCard{content.frame(Frame::flexible(Alignment::topLeading()).withMaxWidth(infinity))};
}

View leadingColumn(std::vector<View> children, double spacing) {
    return VStack(std::move(children), HorizontalAlignment::leading, spacing);
}

View fullWidthLeading(View view) {
    return view.frame(Frame::flexible(Alignment::topLeading()).withMaxWidth(infinity));
}

// Completes the setup on the main actor; neither kept nor cancelled, so it
// ends even when the view has gone.
boost::asio::awaitable<void> completeOnboarding(MacAccountOnboardingView view, Flow flow) {
    // Desktop apps mode completes synchronously. Full mode awaits the host's completion with the
    // draft as it stands now. Either way the host answers whether the setup is done.
    bool isDone = false;
    if (view.mode == MacAccountOnboardingMode::desktopApps) {
        isDone = view.onCompleteDesktopApps();
    } else {
        isDone = co_await view.onCompleteFullOnboarding(flow->draft);
    }
    // isCompleting is cleared whatever the outcome, which re-enables the primary button and
    // removes the loading overlay. onFinish runs only on success, so after a failure the flow
    // stays on the step it was on.
    update(flow, [](auto& changed) { changed.isCompleting = false; });
    if (isDone) view.onFinish();
}

// Builds the content of each step. It holds references to the view, the flow handle and the number
// format, so it must not outlive the body call that creates it. That is why the closures copy the
// flow handle into flowState instead of capturing the reference.
struct StepViews {
    const MacAccountOnboardingView& view;
    const Flow& flow;
    std::size_t selectedAppCount;
    const platform::LocalizedNumberFormat& numbers;

    View appsSection() const {
        // One app reads "1 app selected." and three read "3 apps selected.". With none, the line
        // asks for at least one app, which matches the step check.
        const std::string line = selectedAppCount > 0 ? std::to_string(selectedAppCount) +
                                                            (selectedAppCount == 1 ? " app" : " apps") + " selected."
                                                      : "Select at least one app.";
        const Flow flowState = flow;
        return leadingColumn(
            {Label("Apps", "app.badge")
                 .modifier(tidewellText(TidewellTextStyle::cardTitle))
                 .foregroundColor(tidewellForeground())
                 .accessibilityAddTraits({AccessibilityTrait::isHeader}),
             tidewellStyledText(line, TidewellTextStyle::body, tidewellMutedForeground()),
             Button(selectedAppCount > 0 ? "Change apps" : "Select apps",
                    [flowState] { update(flowState, [](auto& changed) { changed.isPickingApps = true; }); })
                 .modifier(tidewellPrimaryButton())},
            12);
    }

    View sitesSection() const {
        const Flow flowState = flow;
        // The field's visible label: it names the field, whose placeholder is only an example.
        const std::string title = "Blocked sites";
        std::vector<View> children{
            tidewellStyledText(title, TidewellTextStyle::cardTitle, tidewellForeground())
                .accessibilityAddTraits({AccessibilityTrait::isHeader}),
            HStack({TextField("example.com", Binding<std::string>([flowState] { return flowState->siteInput; },
                                                                  [flowState](std::string text) {
                                                                      // Each keystroke is written into the flow, so
                                                                      // canAddSite, which enables Add, and addSite both
                                                                      // see the text as it was typed.
                                                                      update(flowState, [&](auto& changed) {
                                                                          changed.siteInput = std::move(text);
                                                                      });
                                                                  }))
                        .accessibilityLabel(title)
                        // The rounded-border field look, in the design's type.
                        .modifier(tidewellText(TidewellTextStyle::caption))
                        .foregroundColor(tidewellForeground())
                        .padding(EdgeInsets{8, 10, 8, 10})
                        .background(RoundedRectangle(6).fill(tidewellBackground()))
                        .overlay(RoundedRectangle(6).stroke(tidewellBorder(), {1})),
                    Button("Add", [flowState] { update(flowState, [](auto& changed) { changed.addSite(); }); })
                        .modifier(tidewellSecondaryButton())
                        .accessibilityLabel("Add site")
                        .disabled(!flow->canAddSite())},
                   VerticalAlignment::center, 8),
        };
        // The site chips wrap through FlowLayout with 8 points of spacing. Each chip is keyed by
        // its text, which addSite keeps from repeating.
        if (!flow->draft.urls.empty()) {
            children.push_back(FlowLayout{8}(ForEach(
                flow->draft.urls, [](const std::string& site) { return site; },
                [flowState](const std::string& site) {
                    // Pressing a chip removes that site from the draft.
                    return Button(Label(site, "xmark"),
                                  [flowState, site] {
                                      update(flowState, [&](auto& changed) { changed.removeSite(site); });
                                  })
                        .buttonStyle(borderedButtonStyle())
                        .accessibilityLabel("Remove " + site);
                })));
        }
        return leadingColumn(std::move(children), 12);
    }

    View categoriesSection() const {
        const Flow flowState = flow;
        std::vector<View> children{tidewellStyledText("Categories", TidewellTextStyle::cardTitle, tidewellForeground())
                                       .accessibilityAddTraits({AccessibilityTrait::isHeader})};
        // ForEach yields one checkbox per filter, keyed by the filter's id, and each is appended
        // under the heading.
        for (auto& toggle : ForEach(
                 view.filters, [](const WebsiteFilter& filter) { return filter.id; },
                 [flowState](const WebsiteFilter& filter) {
                     // Each checkbox reads and writes whether the filter's id is in
                     // selectedFilterIDs.
                     return Toggle(tidewellStyledText(filter.name, TidewellTextStyle::body, tidewellForeground()),
                                   Binding<bool>([flowState, filter] { return flowState->isFilterSelected(filter); },
                                                 [flowState, filter](bool isOn) {
                                                     update(flowState, [&](auto& changed) {
                                                         changed.setFilterSelected(filter, isOn);
                                                     });
                                                 }))
                         .toggleStyle(ToggleStyle::checkbox);
                 }))
            children.push_back(std::move(toggle));
        return leadingColumn(std::move(children), 8);
    }

    // A caption over an hour picker and a minute picker, bound to the two draft fields given.
    // Minutes offer quarter hours only.
    View timeCell(std::string caption, int MacAccountOnboardingDraft::*hour,
                  int MacAccountOnboardingDraft::*minute) const {
        return fullWidthLeading(leadingColumn(
            {tidewellStyledText(caption, TidewellTextStyle::caption, tidewellForeground()),
             HStack(
                 {Picker("Hour", draftField(flow, hour), pickerOptions(hours())).accessibilityLabel(caption + " hour"),
                  Picker("Minute", draftField(flow, minute), pickerOptions({0, 15, 30, 45}))
                      .accessibilityLabel(caption + " minute")},
                 VerticalAlignment::center, 4)
                 .modifier(tidewellText(TidewellTextStyle::caption))
                 .foregroundColor(tidewellForeground())},
            4));
    }

    View timesGrid() const {
        using Draft = MacAccountOnboardingDraft;
        // Sleep times fill the first row and work times the second.
        return Grid({GridRow({timeCell("Wake up", &Draft::wakeTimeHour, &Draft::wakeTimeMinute),
                              timeCell("Sleep", &Draft::bedTimeHour, &Draft::bedTimeMinute)}),
                     GridRow({timeCell("Start work", &Draft::workStartHour, &Draft::workStartMinute),
                              timeCell("Finish work", &Draft::workEndHour, &Draft::workEndMinute)})},
                    HorizontalAlignment::leading, 16, 12);
    }

    View goalColumn(std::string caption, View stepper) const {
        return fullWidthLeading(
            leadingColumn({tidewellStyledText(caption, TidewellTextStyle::caption, tidewellForeground()),
                           std::move(stepper).accessibilityLabel(caption)},
                          8));
    }

    // Hours run from 1 to 8 in steps of 0.5. The value is shown in the locale's number format with
    // an h suffix, such as 3.5h.
    View hoursStepper(double MacAccountOnboardingDraft::*field) const {
        return Stepper(
            tidewellStyledText(numbers.format(flow->draft.*field) + "h", TidewellTextStyle::body, tidewellForeground()),
            draftField(flow, field), 1.0, 8.0, 0.5);
    }

    // The two hour steppers move independently, so the ideal can be set below the baseline. The
    // step 3 check catches that when the primary button is pressed. Days per week run from 1 to 7.
    View goalSteppers() const {
        using Draft = MacAccountOnboardingDraft;
        return HStack({goalColumn("Baseline hours", hoursStepper(&Draft::balancedDayMinHours)),
                       goalColumn("Ideal hours", hoursStepper(&Draft::balancedDayMaxHours)),
                       goalColumn("Days per week",
                                  Stepper(tidewellStyledText(std::to_string(flow->draft.balancedDaysPerWeekTarget),
                                                             TidewellTextStyle::body, tidewellForeground()),
                                          draftField(flow, &Draft::balancedDaysPerWeekTarget), 1, 7, 1))},
                      VerticalAlignment::top, 16);
    }

    View review() const {
        // Sites are counted after normalisation, so blank or repeated entries add nothing to the
        // count.
        const std::string summary = std::to_string(selectedAppCount) + " apps · " +
                                    std::to_string(normalizedSiteURLs(flow->draft.urls).size()) + " sites · " +
                                    std::to_string(flow->draft.selectedFilterIDs.size()) + " categories";
        return leadingColumn(
            {HStack({Image::system("checkmark.seal.fill")
                         .foregroundColor(tidewellPrimarySymbol())
                         .accessibilityHidden(true),
                     Text("Ready to go").foregroundColor(tidewellPrimaryText())},
                    VerticalAlignment::center, 6)
                 .modifier(tidewellText(TidewellTextStyle::sectionTitle))
                 .accessibilityAddTraits({AccessibilityTrait::isHeader}),
             tidewellStyledText("Tidewell will create Deep Work, Rest, and Workday routines using your choices.",
                                TidewellTextStyle::body, tidewellMutedForeground()),
             Divider(), tidewellStyledText(summary, TidewellTextStyle::caption, tidewellForeground())},
            12);
    }

    View introduction() const {
        return leadingColumn(
            {Label("Your plan", "checkmark.shield")
                 .modifier(tidewellText(TidewellTextStyle::cardTitle))
                 .foregroundColor(tidewellForeground())
                 .accessibilityAddTraits({AccessibilityTrait::isHeader}),
             tidewellStyledText("First, choose what you want to quiet. Then we will create routines around your day.",
                                TidewellTextStyle::body, tidewellMutedForeground())},
            12);
    }

    // Desktop apps mode shows only the apps card. Full mode shows the introduction, then the
    // choices, the times and the goals, and the review for step 4 or any other value.
    View content() const {
        if (view.mode == MacAccountOnboardingMode::desktopApps) return card(appsSection());
        switch (flow->step) {
            case 0:
                return card(introduction());
            case 1: {
                std::vector<View> cards{card(appsSection()), card(sitesSection())};
                // The categories card appears only when there are filters to choose from.
                if (!view.filters.empty()) cards.push_back(card(categoriesSection()));
                return leadingColumn(std::move(cards), 12);
            }
            case 2:
                return card(timesGrid());
            case 3:
                return card(goalSteppers());
            default:
                return card(review());
        }
    }
};

// The notice above the content: a fixed heading over the message, and a close button that runs
// dismiss, on a faint destructive tint.
View banner(const std::string& message, std::function<void()> dismiss) {
    return HStack(
               {leadingColumn({tidewellStyledText("Review setup", TidewellTextStyle::cardTitle, tidewellForeground()),
                               tidewellStyledText(message, TidewellTextStyle::caption, tidewellMutedForeground())},
                              2),
                Spacer(),
                Button(Image::system("xmark"), std::move(dismiss))
                    .modifier(tidewellIconButton(tidewellMutedForeground()))
                    .accessibilityLabel("Close review notice")},
               VerticalAlignment::top, 12)
        .padding(12)
        .background(tidewellDestructive().opacity(0.1));
}

}  // namespace

View MacAccountOnboardingView::body(BuildContext& context) const {
    // The store is registered with the context so that a change to the selection, including one
    // made in the picker screen, reaches this body and the app count is read afresh.
    observeObject(context, "selectionStore", selectionStore);
    // The initial flow gets the view's mode, so the state begins in the mode this view was given.
    MacAccountOnboardingFlow initial;
    initial.mode = mode;
    const Flow flow = context.state(StateKey<MacAccountOnboardingFlow>{"flow"}, initial);
    // Only the onboarding's own blocklist is counted. This count feeds the step checks, the banner
    // and the apps card.
    const std::size_t selectedAppCount = selectionStore->apps(selectionBlocklistID).size();

    if (flow->isPickingApps) {
        // While apps are being picked, the picker replaces the whole onboarding. Its back action
        // clears isPickingApps, which returns to the step the flow was on.
        return View(AppBlockingAppSelectionScreen{
                        .title = "Choose apps",
                        .subtitle = "Pick the apps you want Tidewell to block on this Mac.",
                        .blocklists = onboardingBlocklist(selectionBlocklistID),
                        .selectionStore = selectionStore,
                        .onBack = [flow] { update(flow, [](auto& changed) { changed.isPickingApps = false; }); },
                        .services = services,
                    })
            .id("appPicker");
    }

    // Numbers in the hour steppers follow the environment's locale.
    const platform::LocalizedNumberFormat numbers(context.environment().locale);
    const StepViews steps{*this, flow, selectedAppCount, numbers};

    std::vector<View> parts;
    // A validation message that still holds for the current count takes precedence over the host's
    // setupError.
    if (const auto message = flow->bannerMessage(setupError, selectedAppCount)) {
        // Dismissing clears the flow's validation message and then runs the host's
        // onDismissSetupError.
        parts.push_back(banner(*message, [flow, onDismiss = onDismissSetupError] {
            update(flow, [](auto& changed) { changed.validationMessage.reset(); });
            onDismiss();
        }));
    }
    // The progress bar shows step + 1 of stepCount, so step 1 shows 2 of 5 and desktop apps mode
    // shows 1 of 1.
    parts.push_back(ScrollView(fullWidthLeading(
        leadingColumn({ProgressView(flow->step + 1, flow->stepCount())
                           .tint(tidewellPrimaryText())
                           .accessibilityLabel("Setup progress"),
                       leadingColumn({tidewellStyledText(std::string(flow->stepTitle()), TidewellTextStyle::appTitle,
                                                         tidewellForeground())
                                          .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                                      tidewellStyledText(std::string(flow->stepSubtitle()), TidewellTextStyle::body,
                                                         tidewellMutedForeground())},
                                     8),
                       steps.content()},
                      16)
            .padding(EdgeInsets{20, 20, 36, 20}))));
    parts.push_back(Divider());

    std::vector<View> footer;
    // Back appears from step 1 onwards. Desktop apps mode never leaves step 0, so Back never
    // appears there.
    if (flow->step >= 1)
        footer.push_back(Button("Back", [flow] {
                             update(flow, [](auto& changed) { changed.goBack(); });
                         }).modifier(tidewellSecondaryButton()));
    footer.push_back(Spacer());
    footer.push_back(Button(std::string(flow->primaryButtonTitle()),
                            [view = *this, flow, selectedAppCount] {
                                // continueOnboarding runs on a copy so that its result can be
                                // read. The copy is written back before any host callback, so a
                                // stayed or advanced result shows at once.
                                auto changed = flow.get();
                                const auto continuation =
                                    changed.continueOnboarding(selectedAppCount, view.isPreviewMode);
                                flow.set(changed);
                                if (continuation == MacAccountOnboardingFlow::Continuation::finished) view.onFinish();
                                // The spawned task is not awaited. isCompleting, already set by
                                // continueOnboarding, disables this button while the task runs.
                                if (continuation == MacAccountOnboardingFlow::Continuation::completing)
                                    view.services->mainActor.spawn(completeOnboarding(view, flow));
                            })
                         .modifier(tidewellPrimaryButton())
                         .disabled(flow->isCompleting));
    parts.push_back(
        HStack(std::move(footer), VerticalAlignment::center, 8).padding(16).background(tidewellCardColor()));

    // Switches, checkboxes and focus rings in the design's accent.
    return VStack(std::move(parts), HorizontalAlignment::leading, 0)
        .tint(tidewellPrimary())
        .background(tidewellBackground())
        .modifier(tidewellLoadingOverlay(flow->isCompleting, "Creating your routines", "Setting up your plan."));
}

}  // namespace tidewell
