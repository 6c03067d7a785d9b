/*
 * Renders a scrollable catalogue of the design system: a header with a Done button above card
 * sections of tokens, type, controls, routine-break panels, the break takeover, forms, onboarding,
 * loading, routines and feedback. The body pulls four pieces of per-view state from the build
 * context and hands them to ComponentBoardSections, which builds each section's samples. Only the
 * tab bar, the loading toggle and the settings form change that state. Sample times come from a
 * fixed instant or from when the board was first shown, so rebuilds draw the same times.
 */
#include "app/board/TidewellComponentBoardView.h"

#include "account/Configuration.h"
#include "app/board/ComponentRoutineRow.h"
#include "app/board/TidewellSettingsFormPreview.h"
#include "app/board/TimerDialSample.h"
#include "app/board/TokenSwatch.h"
#include "app/board/TypographySampleRow.h"
#include "app/common/LeadingFullWidth.h"
#include "app/settings/LaunchAtLoginSettingsControl.h"
#include "blocking/breaks/MacRoutineBreak.h"
#include "design/TidewellActionRow.h"
#include "design/TidewellCardHeader.h"
#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellEmptyState.h"
#include "design/TidewellFeedbackView.h"
#include "design/TidewellFocusLoadingCard.h"
#include "design/TidewellLoadingStatusCard.h"
#include "design/TidewellPill.h"
#include "design/TidewellTabBar.h"
#include "focus/BreakTakeoverView.h"
#include "onboarding/MacAccountOnboardingCompletionView.h"
#include "onboarding/MacWebOnboardingRequiredView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "routines/MacRoutineBreakBreathingContent.h"
#include "routines/MacRoutineBreakPanel.h"

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tidewell::app {

using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

// The tab bar sample's choices. Picking one changes only which tab shows as selected, nothing else
// on the board.
enum class ComponentBoardTab { focus, routines, settings };

// Label data for one tab; the title also serves as the tab's key.
struct ComponentBoardTabLabel {
    ComponentBoardTab tab;
    std::string_view title;
    std::string_view systemImage;
};

// Entries are in enum order, so labelOf can index by the enum's value. A new tab needs an entry
// here at the position of its enum value.
constexpr std::array<ComponentBoardTabLabel, 3> componentBoardTabs{{
    {ComponentBoardTab::focus, "Focus", "timer"},
    {ComponentBoardTab::routines, "Routines", "calendar"},
    {ComponentBoardTab::settings, "Settings", "gearshape"},
}};

// One launch-at-login sample: the group box's title and the state its control shows.
struct LaunchAtLoginPreviewState {
    std::string_view title;
    LaunchAtLoginState state;
};

// Not the current time, so that the routine-break samples always show the same times.
const platform::Instant routineBreakSampleInstant{std::chrono::duration<double>(1'775'000'000)};

// An active break that starts at the fixed instant and ends 600 seconds later, the 10-minute break
// the caption describes. Both ends are given in epoch milliseconds.
MacRoutineBreak sampleRoutineBreak() {
    return {.id = "component-board-routine-break",
            .scheduledSessionIds = {"workday"},
            .routineNames = {"Workday Routine"},
            .startedAtEpochMs = epochMilliseconds(routineBreakSampleInstant),
            .endsAtEpochMs = epochMilliseconds(routineBreakSampleInstant + 600s)};
}

// Shared by the eligible panels and the breathing sample, so they all name the same routine.
const std::vector<std::string> workdayRoutineNames{"Workday Routine"};

// The action for every sample control that should do nothing when pressed.
void doNothing() {}

View boardCaption(std::string text) {
    return tidewellStyledText(std::move(text), TidewellTextStyle::caption, tidewellMutedForeground());
}

// Each section is a full-width card with a title marked as a header above its content, so the
// cards line up on the leading edge.
View section(std::string title, View content) {
    return leadingFullWidth(
        VStack({tidewellStyledText(std::move(title), TidewellTextStyle::cardTitle, tidewellForeground())
                    .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                std::move(content)},
               HorizontalAlignment::leading, 8)
            .modifier(tidewellCard()));
}

// The grids are lazy in name only: the page builds every cell, which is
// fine for the board's few cheap cells.
View adaptiveGrid(double minimumColumnWidth, double spacing, std::vector<View> cells) {
    // A single adaptive column spec: the grid repeats columns no narrower than minimumColumnWidth
    // across the available width.
    return LazyVGrid({GridColumn{GridColumn::Kind::adaptive, minimumColumnWidth, infinity}}, std::move(cells),
                     HorizontalAlignment::center, spacing);
}

// A symbol-only button, named by its tooltip as the app's own are.
View iconButton(std::string systemImage, std::string tooltip) {
    return Button(Image::system(std::move(systemImage)), doNothing)
        .modifier(tidewellIconButton(tidewellMutedForeground()))
        .help(std::move(tooltip));
}

// A titled box in the platform's group-box look.
View groupBox(std::string_view title, View content) {
    // The title is set in semibold subheadline above a padded rounded box tinted with the
    // secondary colour at 10% opacity.
    return VStack({Text(std::string(title)).font(Font::system(TextStyle::subheadline, FontWeight::semibold)),
                   leadingFullWidth(std::move(content))
                       .padding(10)
                       .background(RoundedRectangle(8).fill(Color::secondary().opacity(0.1)))},
                  HorizontalAlignment::leading, 6);
}

View framedOnboardingCard(View card) {
    // The height is fixed at 310 points and the width left free. The card is clipped so its
    // content stays inside the rounded border.
    return card.frame(Frame::fixed(std::nullopt, 310))
        .clipShape(RoundedRectangle(12))
        .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}));
}

// Builds every section's samples for one build of the body. It holds a reference to the board, so
// it must not outlive that build.
class ComponentBoardSections final {
public:
    ComponentBoardSections(const TidewellComponentBoardView& board, State<ComponentBoardTab> selectedTab,
                           State<bool> showLoadingOverlay, State<DeepWorkSettingsDraft> settingsDraft,
                           platform::Instant now)
        : board_(board),
          selectedTab_(std::move(selectedTab)),
          showLoadingOverlay_(std::move(showLoadingOverlay)),
          settingsDraft_(std::move(settingsDraft)),
          now_(now) {}

    // The order here is the order on the page. The loading overlay wraps only the cards-and-forms
    // section, so the toggle covers that card alone.
    std::vector<View> all() const {
        return {
            section("Semantic tokens", semanticTokens()),
            section("Typography", typography()),
            section("Navigation", navigation()),
            section("Actions", actions()),
            section("Badges", badges()),
            section("Circular progress", circularProgress()),
            section("Routine breaks", routineBreaks()),
            section("Break takeover", breakTakeover()),
            section("Cards and forms", cardsAndForms())
                .modifier(tidewellLoadingOverlay(*showLoadingOverlay_, "Updating timer", "Syncing your focus state.")),
            section("Onboarding", onboarding()),
            section("Loading", loading()),
            section("Routines", routines()),
            section("Feedback", feedback()),
        };
    }

private:
    // One swatch per colour role, in the order allTidewellColorRoles lists them.
    static View semanticTokens() {
        std::vector<View> swatches;
        for (const auto role : allTidewellColorRoles) swatches.push_back(TokenSwatch{role});
        // Wide enough for the longest token name and value on one line each: the values are what the board shows.
        return adaptiveGrid(260, 10, std::move(swatches));
    }

    static View typography() {
        std::vector<View> lines;
        // Three literal font-variable lines, shown as plain text before the per-style samples.
        for (const auto* font : {"--font-heading: var(--font-lato)", "--theme-font-sans: var(--font-merriweather)",
                                 "--theme-font-mono: var(--font-roboto-mono)"})
            lines.push_back(tidewellStyledText(font, TidewellTextStyle::meta, tidewellMutedForeground()));
        for (const auto style : allTidewellTextStyles) lines.push_back(TypographySampleRow{style});
        return VStack(std::move(lines), HorizontalAlignment::leading, 12);
    }

    View navigation() const {
        std::vector<ComponentBoardTab> tabs;
        // The tabs are copied from the label table, so the bar and its labels always list the same
        // tabs.
        for (const auto& entry : componentBoardTabs) tabs.push_back(entry.tab);
        const auto labelOf = [](ComponentBoardTab tab) -> const ComponentBoardTabLabel& {
            // at() throws rather than reading past the table if an enum value has no entry.
            return componentBoardTabs.at(static_cast<std::size_t>(tab));
        };
        return TidewellTabBar<ComponentBoardTab>{
            .tabs = std::move(tabs),
            .selectedTab = selectedTab_.binding(),
            .label =
                [labelOf](const ComponentBoardTab& tab, bool) {
                    return Label(std::string(labelOf(tab).title), std::string(labelOf(tab).systemImage));
                },
            .key = [labelOf](const ComponentBoardTab& tab) { return std::string(labelOf(tab).title); },
        };
    }

    View actions() const {
        return HStack({Button("Primary", doNothing).modifier(tidewellPrimaryButton()),
                       Button("Disabled", doNothing).modifier(tidewellPrimaryButton()).disabled(true),
                       Button("Secondary", doNothing).modifier(tidewellSecondaryButton()),
                       Button("Toggle loading", "arrow.triangle.2.circlepath",
                              [overlay = showLoadingOverlay_] { overlay.set(!*overlay); })
                           .modifier(tidewellSecondaryButton()),
                       iconButton("info.circle", "Show details")},
                      VerticalAlignment::center, 8);
    }

    static View badges() {
        return HStack({TidewellPill{"On", "checkmark.circle.fill", TidewellPillTone::active},
                       TidewellPill{"Off", "circle", TidewellPillTone::neutral},
                       TidewellPill{"Warning", "exclamationmark.triangle.fill", TidewellPillTone::warning},
                       TidewellPill{"Error", "xmark.circle.fill", TidewellPillTone::destructive}},
                      VerticalAlignment::center, 8);
    }

    static View circularProgress() {
        return VStack(
            {boardCaption("The web focus timer's states, translated into the native interface."),
             adaptiveGrid(
                 180, 18,
                 {
                     TimerDialSample{"Ready", "30:00", "25 focus + 5 break", TidewellTimerDialTone::setup, 0},
                     TimerDialSample{"First seconds", "29:54", "Cancel window", TidewellTimerDialTone::warning, 2},
                     TimerDialSample{"Focus", "21:18", "Focus", TidewellTimerDialTone::focus, 58},
                     TimerDialSample{"Break", "04:12", "Break", TidewellTimerDialTone::breakSession, 86},
                     TimerDialSample{"Complete", "25:00", "5 min break earned", TidewellTimerDialTone::complete, 100},
                 })},
            HorizontalAlignment::leading, 12);
    }

    static View routineBreaks() {
        // Wraps a panel state in a panel whose actions do nothing; errorMessage defaults to none.
        const auto panel = [](MacRoutineBreakPanelState state, platform::Instant now,
                              std::optional<std::string> errorMessage = std::nullopt) {
            return View(MacRoutineBreakPanel{.state = std::move(state),
                                             .now = now,
                                             .errorMessage = std::move(errorMessage),
                                             .onTakeBreak = [](const std::vector<std::string>&) {},
                                             .onEndBreak = doNothing});
        };
        // Every panel is anchored to the fixed instant. The Active panel's now is 18 seconds into
        // its break, and the Cooldown panel is given an instant 3300 seconds after its now.
        const platform::Instant instant = routineBreakSampleInstant;
        // It is given a fixed 4 elapsed seconds, and its cancel and start actions do nothing.
        const View breathing = View(MacRoutineBreakBreathingContent{.routineNames = workdayRoutineNames,
                                                                    .state = {.elapsedSeconds = 4},
                                                                    .errorMessage = std::nullopt,
                                                                    .onCancel = doNothing,
                                                                    .onStartBreak = doNothing})
                                   .frame(Frame::fixed(std::nullopt, 420))
                                   .background(View(tidewellCardColor()).ignoresSafeArea())
                                   .clipShape(RoundedRectangle(12));
        return VStack(
            {boardCaption("Device-local 10-minute routine breaks translated from the web Routines reference."),
             adaptiveGrid(300, 12,
                          {
                              panel({MacRoutineBreakPanelState::Eligible{workdayRoutineNames}}, instant),
                              panel({MacRoutineBreakPanelState::Active{sampleRoutineBreak()}}, instant + 18s),
                              panel({MacRoutineBreakPanelState::Cooldown{instant + 3300s}}, instant),
                              panel({MacRoutineBreakPanelState::UnavailableDuringDeepWork{}}, instant),
                              panel({MacRoutineBreakPanelState::Eligible{workdayRoutineNames}}, instant,
                                    "Tidewell could not save this routine break on your Mac."),
                          }),
             breathing},
            HorizontalAlignment::leading, 16);
    }

    View breakTakeover() const {
        // Rebuilt from the time of each render, so the sample break always has its five minutes ahead.
        const FocusSession session{.id = "component-board-break",
                                   .state = FocusSessionState::breakSession,
                                   .periodStartTime = now_,
                                   .periodEndTime = now_ + 300s};
        // onSkip answers true at once, so a skip on the sample reports the break as ended. The
        // view is held to a fixed 560-point height.
        return View(BreakTakeoverView{.session = session,
                                      .onSkip = []() -> boost::asio::awaitable<bool> { co_return true; },
                                      .mainActor = board_.mainActor})
            .frame(Frame::fixed(std::nullopt, 560))
            .clipShape(RoundedRectangle(12));
    }

    View cardsAndForms() const {
        // This column starts with its own heading, and one group box per launch-at-login state
        // follows it.
        std::vector<View> launchAtLogin{
            tidewellStyledText("Launch at login", TidewellTextStyle::cardTitle, tidewellForeground())};
        for (const auto& preview : {
                 LaunchAtLoginPreviewState{"Enabled", LaunchAtLoginState::Enabled{}},
                 LaunchAtLoginPreviewState{"Disabled", LaunchAtLoginState::Disabled{}},
                 LaunchAtLoginPreviewState{"Requires approval", LaunchAtLoginState::RequiresApproval{}},
             }) {
            launchAtLogin.push_back(
                groupBox(preview.title, LaunchAtLoginSettingsControl{preview.state, [](bool) {}, doNothing}));
        }
        // A static summary: the app count is only text.
        const View appsSummary = VStack({Label("Deep Work apps", "app.badge")
                                             .modifier(tidewellText(TidewellTextStyle::cardTitle))
                                             .foregroundColor(tidewellForeground()),
                                         boardCaption("2 apps blocked")},
                                        HorizontalAlignment::leading, 3);
        return VStack(
            {TidewellCardHeader{.title = "Deep Work",
                                .subtitle = "Start a timed session. Your devices block distractions while you focus.",
                                .systemImage = "timer",
                                .actions = HStack({iconButton("slider.horizontal.3", "Open deep work settings"),
                                                   iconButton("info.circle", "Learn about Deep Work")},
                                                  VerticalAlignment::center, 4)},
             TidewellSettingsFormPreview{settingsDraft_.binding()},
             VStack(std::move(launchAtLogin), HorizontalAlignment::leading, 12),
             TidewellActionRow{appsSummary, Button("Add apps", doNothing).modifier(tidewellSecondaryButton())}},
            HorizontalAlignment::leading, 12);
    }

    static View onboarding() {
        return VStack(
            {boardCaption("Account setup stays on the web; macOS only asks users to choose apps for this Mac."),
             // Opens by itself when first shown; on the board that opens nothing.
             framedOnboardingCard(
                 MacWebOnboardingRequiredView{webServicePageURL("/onboarding"), [](const platform::URL&) {}}),
             framedOnboardingCard(MacAccountOnboardingCompletionView{"Go to Focus", doNothing})},
            HorizontalAlignment::leading, 12);
    }

    static View loading() {
        return VStack({TidewellFocusLoadingCard{"Preparing your focus window",
                                                "Checking sessions, blocklists, and app selections."},
                       TidewellLoadingStatusCard{
                           "Saving routine", "This should only take a moment.", {"Settings", "Sites", "Filters"}}},
                      HorizontalAlignment::leading, 12);
    }

    static View routines() {
        // Fixed sample texts. Each title picks its own theme, and only the first routine is marked
        // on.
        return VStack({ComponentRoutineRow{"Workday Routine", "Weekdays, 09:00 - 17:00",
                                           "3 categories, 18 sites \u00B7 2 apps", true},
                       ComponentRoutineRow{"Rest Routine", "Every day, 22:00 - 08:00",
                                           "3 categories, 18 sites \u00B7 0 apps", false}},
                      HorizontalAlignment::leading, 8);
    }

    View feedback() const {
        // The error sample's details come from the board's errorDetails rather than from a
        // literal.
        return VStack({TidewellEmptyState{"No routines yet", "Finish onboarding to create your first routines."},
                       TidewellFeedbackView{"Settings saved", "Your Deep Work targets are ready for the next session.",
                                            TidewellPillTone::active, "checkmark.circle.fill"},
                       ErrorDetailsView{"Routine update failed.", "Tidewell could not update this routine.",
                                        board_.errorDetails}},
                      HorizontalAlignment::leading, 8);
    }

    const TidewellComponentBoardView& board_;
    State<ComponentBoardTab> selectedTab_;
    State<bool> showLoadingOverlay_;
    State<DeepWorkSettingsDraft> settingsDraft_;
    platform::Instant now_;
};

}  // namespace

// Each context.state call reads a value kept under its key across builds. The second argument
// supplies the value only when the key has none yet. The draft starts at 2 to 4 hours on 4 days a
// week.
View TidewellComponentBoardView::body(BuildContext& context) const {
    const ComponentBoardSections sections(
        *this, context.state(StateKey<ComponentBoardTab>{"selectedTab"}, ComponentBoardTab::focus),
        context.state(StateKey<bool>{"showLoadingOverlay"}, false),
        context.state(StateKey<DeepWorkSettingsDraft>{"settingsDraft"},
                      DeepWorkSettingsDraft{.minimumHours = 2.0, .maximumHours = 4.0, .daysPerWeek = 4}),
        // The samples' times start when the board is shown: read at every build, the whole board would be
        // built again at every tick.
        platform::Instant(
            *context.state(StateKey<platform::Clock::TimePoint>{"shownAt"}, [&context] { return context.now(); })));

    // Done runs the environment's dismiss, so it closes the board however it was presented.
    const View header =
        HStack({VStack({Text("Tidewell native design system")
                            .modifier(tidewellText(TidewellTextStyle::appTitle))
                            .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                        boardCaption("Semantic tokens and menu bar primitives translated from web foundations.")},
                       HorizontalAlignment::leading, 2),
                Spacer(), Button("Done", context.environment().dismiss).modifier(tidewellSecondaryButton())},
               VerticalAlignment::firstTextBaseline, 12)
            .padding(16);
    // Only the sections scroll; the header stays fixed above the divider. The whole board takes
    // the view's fixed width and height over the app's background colour.
    return VStack({header, Divider(),
                   ScrollView(leadingFullWidth(VStack(sections.all(), HorizontalAlignment::leading, 14).padding(16)),
                              Axis::vertical, true)},
                  HorizontalAlignment::center, 0)
        .frame(Frame::fixed(width, height))
        .background(View(tidewellBackground()).ignoresSafeArea());
}

}  // namespace tidewell::app
