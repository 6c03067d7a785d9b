// Writes one page per appearance showing every colour role, the routine card
// themes, every text style, every state of the three button looks, the break
// takeover, the error details, the focus controls in each of their states and
// the Deep Work sheet:
//   tidewell_design_gallery OUTPUT_FOLDER  ->  gallery-light.html, gallery-dark.html
// or serves the gallery live on loopback, to be looked at and clicked in the
// browser, until interrupted:
//   tidewell_design_gallery --serve [--no-open]
#include "account/Configuration.h"
#include "design/ErrorDetailsView.h"
#include "design/TidewellActionRow.h"
#include "design/TidewellAlertStyle.h"
#include "design/TidewellCardHeader.h"
#include "design/TidewellDesign.h"
#include "design/TidewellEmptyState.h"
#include "design/TidewellFeedbackView.h"
#include "design/TidewellFocusLoadingCard.h"
#include "design/TidewellPill.h"
#include "design/TidewellRoutineCardTheme.h"
#include "design/TidewellSectionHeader.h"
#include "design/TidewellSemanticColorToken.h"
#include "design/TidewellTabBar.h"
#include "design/TidewellTimerDial.h"
#include "design/TidewellWebGridBackground.h"
#include "focus/BreakTakeoverView.h"
#include "focus/DeepWorkInfoSheet.h"
#include "focus/FocusSessionControlsView.h"
#include "platform/appkit/InMemoryPasteboard.h"
#include "platform/appkit/LinuxWorkspace.h"
#include "platform/appkit/PageServer.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/appkit/SpawnProcessLauncher.h"
#include "platform/async/MainActor.h"
#include "platform/async/SystemClock.h"
#include "platform/foundation/RuntimeFolder.h"
#include "platform/logging/Logger.h"
#include "platform/ui/Button.h"
#include "platform/ui/Grid.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/Picker.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ViewHost.h"

#include <fmt/format.h>
#include <boost/asio/signal_set.hpp>

#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace tidewell;
using namespace tidewell::platform::ui;

constexpr std::string_view sampleErrorDetail =
    "Type: tidewell::sync::ClientError\n"
    "Description: Server error: Unauthenticated for token=eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ1c2VyIn0.c2lnbmF0dXJlc2ln\n"
    "Localized: The request was sent with Authorization: bearer eyJhbGciOi.eyJzdWIiOiJ1.c2lnbmF0dXJl\n"
    "NSError domain: tidewell::sync::ClientError\n"
    "NSError code: 3";

std::string hex(const TidewellRGB& rgb) {
    const auto channel = [](double component) { return static_cast<int>(std::lround(component * 255)); };
    return fmt::format("#{:02X}{:02X}{:02X}", channel(rgb.red), channel(rgb.green), channel(rgb.blue));
}

View caption(std::string text) {
    return Text(std::move(text))
        .modifier(tidewellText(TidewellTextStyle::meta))
        .foregroundColor(tidewellMutedForeground());
}

View section(std::string title, View content) {
    return VStack({Text(std::move(title))
                       .modifier(tidewellText(TidewellTextStyle::sectionTitle))
                       .foregroundColor(tidewellForeground()),
                   std::move(content)},
                  HorizontalAlignment::leading, 12)
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
}

struct ColorSwatch {
    TidewellColorRole role;

    View body(BuildContext& context) const {
        const auto& token = TidewellSemanticColorToken::of(role);
        const bool dark = context.environment().colorScheme == ColorScheme::dark;
        return VStack({RoundedRectangle(8)
                           .fill(tidewellColor(role))
                           .frame(Frame::fixed(std::nullopt, 44))
                           .overlay(RoundedRectangle(8).stroke(tidewellBorder(), {1})),
                       Text(std::string(rawValue(role)))
                           .modifier(tidewellText(TidewellTextStyle::caption))
                           .foregroundColor(tidewellForeground()),
                       caption(token.cssName), caption(dark ? token.darkSource : token.lightSource),
                       caption(hex(dark ? token.darkRGB : token.lightRGB))},
                      HorizontalAlignment::leading, 4)
            .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
    }
};

// A text colour outside the table, named with its values.
View textColourSwatch(std::string name, const Color& colour, std::string values) {
    return VStack({Text(std::move(name)).modifier(tidewellText(TidewellTextStyle::rowTitle)).foregroundColor(colour),
                   caption(std::move(values))},
                  HorizontalAlignment::leading, 4);
}

View routineCard(const std::string& title) {
    const auto theme = TidewellRoutineCardTheme::forRoutineTitle(title);
    return VStack({Text(title).modifier(tidewellText(TidewellTextStyle::rowTitle)).foregroundColor(theme.foreground),
                   Text("Weekdays 9:00 - 17:00")
                       .modifier(tidewellText(TidewellTextStyle::caption))
                       .foregroundColor(theme.mutedForeground),
                   HStack({Text("Active")
                               .modifier(tidewellText(TidewellTextStyle::meta))
                               .foregroundColor(theme.foreground)
                               .padding(EdgeInsets{3, 8, 3, 8})
                               .background(Capsule().fill(theme.statusBackground)),
                           Text("4 sites")
                               .modifier(tidewellText(TidewellTextStyle::meta))
                               .foregroundColor(theme.foreground)
                               .padding(EdgeInsets{3, 8, 3, 8})
                               .background(Capsule().fill(theme.pillBackground)),
                           Spacer(),
                           Text("Edit")
                               .modifier(tidewellText(TidewellTextStyle::button))
                               .foregroundColor(theme.foreground)
                               .padding(EdgeInsets{4, 12, 4, 12})
                               .background(RoundedRectangle(6).fill(theme.buttonBackground))},
                          VerticalAlignment::center, 6)},
                  HorizontalAlignment::leading, 8)
        .padding(14)
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity))
        .background(RoundedRectangle(12).fill(theme.surface))
        .overlay(RoundedRectangle(12).stroke(theme.border, {1}));
}

View textStyleRow(TidewellTextStyle style) {
    return HStack(
        {caption(std::string(displayName(style))).frame(Frame::fixed(150, std::nullopt, Alignment::leading())),
         Text(style == TidewellTextStyle::timer ? "25:00" : "Protect your focus time")
             .modifier(tidewellText(style))
             .foregroundColor(tidewellForeground())
             .lineLimit(1),
         Spacer(12), caption(std::string(fontDescription(style)))},
        VerticalAlignment::firstTextBaseline, 12);
}

// One button of each look in one state; "held" ones are pressed down before the page is written, which a
// disabled button refuses.
View sampleButton(const std::string& look, const std::string& state) {
    const bool disabled = state.starts_with("Disabled");
    const std::string identifier = "held-" + look + "-" + state;
    if (look == "Icon") {
        return Button(Image::system("xmark"), [] {})
            .modifier(tidewellIconButton(tidewellMutedForeground()))
            .accessibilityLabel("Close " + state + " sample")
            .identifier(identifier)
            .disabled(disabled);
    }
    const View button =
        Button(look == "Primary" ? View(Label("Start focus", "play.fill")) : View(Text("Sign out")), [] {})
            .identifier(identifier)
            .disabled(disabled);
    return button.modifier(look == "Primary" ? tidewellPrimaryButton() : tidewellSecondaryButton());
}

const std::vector<std::string> buttonStates{"Normal", "Pressed", "Disabled", "Disabled, pressed"};

View buttonGrid() {
    std::vector<View> rows;
    std::vector<View> header{caption("")};
    for (const auto& state : buttonStates) header.push_back(caption(state));
    rows.push_back(GridRow(std::move(header)));
    for (const std::string look : {"Primary", "Secondary", "Icon"}) {
        std::vector<View> cells{caption(look)};
        for (const auto& state : buttonStates) cells.push_back(sampleButton(look, state));
        rows.push_back(GridRow(std::move(cells)));
    }
    return Grid(std::move(rows), HorizontalAlignment::leading, 24, 16);
}

View cardsAndHeaders() {
    return HStack(
        {View(TidewellCard{
                  VStack({TidewellCardHeader{.title = "Routine break",
                                             .subtitle = "Pause every active routine for ten minutes, once an hour.",
                                             .systemImage = "cup.and.saucer.fill",
                                             .actions = Button("Start", [] {}).modifier(tidewellPrimaryButton())},
                          Text("A card pads its content by 20 points on the card colour.")
                              .modifier(tidewellText(TidewellTextStyle::body))
                              .foregroundColor(tidewellForeground())},
                         HorizontalAlignment::leading, 16)})
             .frame(Frame::flexible(Alignment::topLeading()).withMaxWidth(infinity)),
         VStack({TidewellSectionHeader{.title = "Section header", .subtitle = "A title over an optional subtitle"},
                 View(TidewellCardHeader{.title = "A header with neither badge nor subtitle",
                                         .subtitle = {},
                                         .systemImage = {},
                                         .actions = {}})
                     .modifier(tidewellCard())},
                HorizontalAlignment::leading, 16)
             .frame(Frame::flexible(Alignment::topLeading()).withMaxWidth(infinity))},
        VerticalAlignment::top, 24);
}

View statuses() {
    std::vector<View> pills;
    std::vector<View> feedback;
    const std::pair<std::string, std::string> words[] = {{"Active", "checkmark.circle.fill"},
                                                         {"Paused", "cup.and.saucer.fill"},
                                                         {"Ends soon", "exclamationmark.triangle.fill"},
                                                         {"Blocked", "xmark.circle.fill"}};
    for (std::size_t index = 0; index < allTidewellPillTones.size(); ++index) {
        const auto tone = allTidewellPillTones[index];
        pills.push_back(TidewellPill{words[index].first, words[index].second, tone});
        feedback.push_back(TidewellFeedbackView{
            words[index].first + " feedback",
            index == 1 ? std::optional<std::string>{} : "A message of up to two lines that may shrink a little.", tone,
            words[index].second});
    }
    return VStack({HStack(std::move(pills), VerticalAlignment::center, 8),
                   LazyVGrid({GridColumn{GridColumn::Kind::adaptive, 400}}, std::move(feedback),
                             HorizontalAlignment::leading, 16),
                   HStack({View(TidewellEmptyState{"No routines yet", "Create one on the website to see it here."})
                               .frame(Frame::flexible(Alignment::topLeading()).withMaxWidth(infinity)),
                           View(TidewellActionRow{Text("Deep Work apps")
                                                      .modifier(tidewellText(TidewellTextStyle::rowTitle))
                                                      .foregroundColor(tidewellForeground()),
                                                  Button("Choose", [] {}).modifier(tidewellSecondaryButton())})
                               .frame(Frame::flexible(Alignment::topLeading()).withMaxWidth(infinity))},
                          VerticalAlignment::top, 24)},
                  HorizontalAlignment::leading, 16);
}

struct TabBarSample {
    View body(BuildContext& context) const {
        const auto selected = context.state(StateKey<std::string>{"tab"}, std::string("Focus"));
        return View(TidewellTabBar<std::string>{.tabs = {"Focus", "Routines", "Settings"},
                                                .selectedTab = selected.binding(),
                                                .label = [](const std::string& tab, bool) { return Text(tab); },
                                                .key = [](const std::string& tab) { return tab; }})
            .frame(Frame::fixed(380, std::nullopt));
    }
};

View tabBarAndGrid() {
    // The grid stands in the frame, so that its reader is offered the frame's size.
    const View grid =
        ZStack({TidewellWebGridBackground{44, 0.38}, caption("Grid, spacing 44, line opacity 0.38").padding(12)},
               Alignment::topLeading())
            .frame(Frame::fixed(380, 176, Alignment::topLeading()))
            .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}));
    return HStack({View(TabBarSample{}), grid}, VerticalAlignment::top, 48);
}

struct OverlaySample {
    View body(BuildContext& context) const {
        const auto presented = context.state(StateKey<bool>{"presented"}, true);
        const View screen =
            VStack({Text("Edit routine")
                        .modifier(tidewellText(TidewellTextStyle::cardTitle))
                        .foregroundColor(tidewellForeground()),
                    Text("The screen under the overlay is disabled.")
                        .modifier(tidewellText(TidewellTextStyle::caption))
                        .foregroundColor(tidewellMutedForeground()),
                    Spacer(),
                    HStack({Button("Save routine", [] {}).modifier(tidewellPrimaryButton()),
                            Button("Cancel", [] {}).modifier(tidewellSecondaryButton())},
                           VerticalAlignment::center, 8)},
                   HorizontalAlignment::leading, 8)
                .padding(20)
                .frame(Frame::fixed(420, 240, Alignment::topLeading()))
                .modifier(tidewellLoadingOverlay(*presented, "Saving your routine", "Sending it to your account"));
        return VStack({screen, Toggle(caption("Show the loading overlay"), presented.binding())},
                      HorizontalAlignment::leading, 12);
    }
};

View loading() {
    return FlowStack(
        {View(TidewellFocusLoadingCard{"Loading your focus session", "Fetching the timer, routines and apps"})
             .frame(Frame::fixed(380, std::nullopt, Alignment::topLeading())),
         View(OverlaySample{})},
        48);
}

View timerDials() {
    struct Sample {
        std::string time;
        std::string detail;
        TidewellTimerDialTone tone;
        double value;
        double size;
        bool compact;
    };
    const Sample samples[] = {
        {"25:00", "Ready to focus", TidewellTimerDialTone::setup, 0, 180, true},
        {"14:32", "Left in this focus period", TidewellTimerDialTone::focus, 57.9, 300, false},
        {"3:05", "Break", TidewellTimerDialTone::breakSession, 38, 240, false},
        {"50:00", "Session complete", TidewellTimerDialTone::complete, 100, 180, true},
        {"0:45", "Ends soon", TidewellTimerDialTone::warning, 96, 180, true},
        {"--:--", "Not started", TidewellTimerDialTone::neutral, 0, 180, true},
    };
    std::vector<View> dials;
    for (const auto& sample : samples)
        dials.push_back(TidewellTimerDial{.time = sample.time,
                                          .detail = sample.detail,
                                          .tone = sample.tone,
                                          .value = sample.value,
                                          .size = sample.size,
                                          .compact = sample.compact,
                                          .foregroundColor = std::nullopt});
    dials.push_back(TidewellTimerDial{.time = "9:59",
                                      .detail = "Foreground colour given",
                                      .tone = TidewellTimerDialTone::breakSession,
                                      .value = 20,
                                      .size = 180,
                                      .compact = true,
                                      .foregroundColor = tidewellPrimaryText()});
    return FlowStack(std::move(dials), 24);
}

// A break a little over two minutes in, its countdown running on the gallery's
// clock. Skipping a sample ends nothing, so the button comes back.
View breakTakeover(tidewell::platform::MainActor& mainActor, tidewell::platform::Clock::TimePoint now) {
    using std::chrono::seconds;
    const FocusSession sample{.id = "gallery-break",
                              .state = FocusSessionState::breakSession,
                              .periodStartTime = tidewell::platform::Instant(now - seconds(130)),
                              .periodEndTime = tidewell::platform::Instant(now + seconds(170)),
                              .timerMode = TimerMode::countdown};
    const auto skipNothing = []() -> boost::asio::awaitable<bool> { co_return false; };
    return View(BreakTakeoverView{sample, skipNothing, mainActor})
        .frame(Frame::flexible().withMaxWidth(1036))
        .frame(Frame::fixed(std::nullopt, 700))
        .clipShape(RoundedRectangle(12))
        .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}));
}

// The gallery has no backend: its focus controls show fixed sessions over a
// store that never loads one, so their buttons reach nothing.
class GalleryFocusSessionClient final : public FocusSessionClient {
public:
    std::shared_ptr<FocusSessionObservation> observeFocusSession(
        const AuthToken&, ObservationHandler<std::optional<FocusSession>>) const override {
        return std::make_shared<NoopFocusSessionObservation>();
    }
    std::shared_ptr<FocusSessionObservation> observeFocusStats(
        const AuthToken&, ObservationHandler<std::optional<FocusStats>>) const override {
        return std::make_shared<NoopFocusSessionObservation>();
    }
    boost::asio::awaitable<void> createFocusSession(AuthToken) const override { co_return unavailable(); }
    boost::asio::awaitable<void> updateFocusSessionTimerMode(AuthToken, std::string, TimerMode) const override {
        co_return unavailable();
    }
    boost::asio::awaitable<void> startWorkSession(AuthToken, std::string, std::optional<int>,
                                                  std::optional<int>) const override {
        co_return unavailable();
    }
    boost::asio::awaitable<void> startBreakSession(AuthToken, std::string, int) const override {
        co_return unavailable();
    }
    boost::asio::awaitable<void> updateFocusSession(AuthToken, std::string, FocusSessionState, bool,
                                                    std::optional<platform::Instant>) const override {
        co_return unavailable();
    }

private:
    static void unavailable() { throw std::runtime_error("The design gallery has no backend."); }
};

// What the focus samples run on: a store without an error, one whose last
// action failed, and the error details' services.
struct FocusSamples {
    std::shared_ptr<FocusSessionStore> store;
    std::shared_ptr<FocusSessionStore> failedStore;
    std::shared_ptr<const ErrorDetailsServices> services;
    platform::MainActor& mainActor;
    platform::Clock& clock;
};

std::shared_ptr<const FocusSamples> makeFocusSamples(platform::MainActor& mainActor, platform::Clock& clock) {
    const auto client = std::make_shared<GalleryFocusSessionClient>();
    auto samples = std::make_shared<FocusSamples>(FocusSamples{
        .store = FocusSessionStore::create(client, std::chrono::seconds(2), mainActor, clock),
        .failedStore = FocusSessionStore::create(client, std::chrono::seconds(2), mainActor, clock),
        .services = std::make_shared<const ErrorDetailsServices>(ErrorDetailsServices{
            .pasteboard = std::make_shared<platform::InMemoryPasteboard>(),
            .signInURL = resolveSignInURL(),
            .openURL = [](const platform::URL&) {},
            .logger = platform::Logger(std::string(platform::tidewellLogSubsystem), "design-gallery"),
        }),
        .mainActor = mainActor,
        .clock = clock,
    });
    samples->failedStore->actionError = "Tidewell could not stop your focus timer.";
    samples->failedStore->actionErrorDetail = std::string(sampleErrorDetail);
    return samples;
}

View errorDetails(const FocusSamples& samples) {
    return FlowStack({View(ErrorDetailsView{"Tidewell could not read your focus session from Convex.", std::nullopt,
                                            samples.services})
                          .frame(Frame::fixed(380, std::nullopt, Alignment::topLeading())),
                      View(ErrorDetailsView{"Tidewell could not stop your focus timer.", std::string(sampleErrorDetail),
                                            samples.services})
                          .frame(Frame::fixed(380, std::nullopt, Alignment::topLeading()))},
                     48);
}

View focusControls(const FocusSamples& samples) {
    const platform::Instant now = samples.clock.now();
    const auto period = [&](FocusSessionState state, double started, double ends, TimerMode mode) {
        return FocusSession{.id = "gallery",
                            .state = state,
                            .periodStartTime = now - std::chrono::duration<double>(started),
                            .periodEndTime = now + std::chrono::duration<double>(ends),
                            .timerMode = mode};
    };
    struct Sample {
        std::string caption;
        FocusSession session;
        bool failed = false;
    };
    const Sample sampleSessions[] = {
        {"Idle: choose a length and start", {.id = "gallery"}},
        {"Focus, in its first ten seconds", period(FocusSessionState::focus, 3, 1497, TimerMode::countdown)},
        {"Focus, after ten seconds", period(FocusSessionState::focus, 300, 1200, TimerMode::countdown)},
        {"Count-up, past ten minutes", period(FocusSessionState::focus, 720, 2280, TimerMode::countUp)},
        {"Period over, waiting for the backend", period(FocusSessionState::focus, 1501, -1, TimerMode::countdown)},
        {"Break offered", {.id = "gallery", .state = FocusSessionState::breakSession}},
        {"Break running", period(FocusSessionState::breakSession, 60, 240, TimerMode::countdown)},
        {"After a failed action", period(FocusSessionState::focus, 300, 1200, TimerMode::countdown), true},
    };
    std::vector<View> cards;
    for (const auto& sample : sampleSessions)
        cards.push_back(VStack({caption(sample.caption),
                                FocusSessionControlsView{AuthToken("gallery"), sample.session,
                                                         sample.failed ? samples.failedStore : samples.store,
                                                         samples.services, samples.mainActor, samples.clock}},
                               HorizontalAlignment::leading, 12)
                            .frame(Frame::flexible(Alignment::topLeading()).withMaxWidth(infinity))
                            .modifier(tidewellCard())
                            .frame(Frame::fixed(480, std::nullopt, Alignment::topLeading())));
    return FlowStack(std::move(cards), 24);
}

// The form controls in the design's type, colours and focus ring, enabled and disabled.
View controls() {
    const auto row = [](bool enabled) {
        return HStack({TextField("example.com", Binding<std::string>::constant(enabled ? "" : "news.example"))
                           .modifier(tidewellText(TidewellTextStyle::caption))
                           .padding(10)
                           .background(RoundedRectangle(8).fill(tidewellBackground()))
                           .overlay(RoundedRectangle(8).stroke(tidewellBorder(), {1}))
                           .frame(Frame::fixed(180, std::nullopt)),
                       Picker("Work starts", Binding<int>::constant(9), {{8, "8:00"}, {9, "9:00"}, {10, "10:00"}}),
                       Toggle(Text("Remember"), Binding<bool>::constant(enabled)).toggleStyle(ToggleStyle::checkbox),
                       Stepper(Text("4 days"), Binding<int>::constant(4), 1, 7),
                       Toggle(Text("Open Tidewell at login"), Binding<bool>::constant(enabled))},
                      VerticalAlignment::center, 20)
            .modifier(tidewellText(TidewellTextStyle::body))
            .foregroundColor(tidewellForeground())
            .tint(tidewellPrimary())
            .disabled(!enabled);
    };
    return VStack({row(true), row(false)}, HorizontalAlignment::leading, 16);
}

View deepWorkSheet() {
    return View(DeepWorkInfoSheet{})
        .clipShape(RoundedRectangle(12))
        .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}));
}

struct Gallery {
    tidewell::platform::MainActor& mainActor;
    tidewell::platform::Clock::TimePoint openedAt;
    std::shared_ptr<const FocusSamples> focus;

    View body() const {
        std::vector<View> swatches;
        for (const auto role : allTidewellColorRoles) swatches.push_back(ColorSwatch{role});
        std::vector<View> cards;
        for (const std::string title :
             {"Rest Routine", "Workday Routine", "Permanent Routine", "Deep Work", "Morning Focus"})
            cards.push_back(routineCard(title));
        std::vector<View> styles;
        for (const auto style : allTidewellTextStyles) styles.push_back(textStyleRow(style));

        return VStack(
                   {Text("Tidewell design system")
                        .modifier(tidewellText(TidewellTextStyle::appTitle))
                        .foregroundColor(tidewellForeground()),
                    section("Colour roles", VStack({LazyVGrid({GridColumn{GridColumn::Kind::adaptive, 150}},
                                                              std::move(swatches), HorizontalAlignment::leading, 14),
                                                    HStack({textColourSwatch("Warning text", tidewellWarningText(),
                                                                             "#915700 in light, #E4A339 in dark"),
                                                            textColourSwatch("Primary text", tidewellPrimaryText(),
                                                                             "#611C69 in light, #D692D5 in dark")},
                                                           VerticalAlignment::top, 32)},
                                                   HorizontalAlignment::leading, 16)),
                    section("Routine card themes", LazyVGrid({GridColumn{GridColumn::Kind::adaptive, 300}},
                                                             std::move(cards), HorizontalAlignment::leading, 12)),
                    section("Text styles", VStack(std::move(styles), HorizontalAlignment::leading, 14)),
                    section("Buttons", buttonGrid()), section("Controls", controls()),
                    section("Cards and headers", cardsAndHeaders()), section("Status", statuses()),
                    section("Tab bar and grid", tabBarAndGrid()), section("Loading", loading()),
                    section("Timer dial", timerDials()), section("Break takeover", breakTakeover(mainActor, openedAt)),
                    section("Error details", errorDetails(*focus)), section("Focus controls", focusControls(*focus)),
                    section("Deep Work sheet", deepWorkSheet())},
                   HorizontalAlignment::leading, 32)
            .padding(32)
            .frame(Frame::flexible(Alignment::topLeading()).withMaxWidth(1100))
            .background(tidewellBackground())
            .alertStyle(tidewellAlertStyle())
            .modifier(tidewellWindowAccent());
    }
};

void holdPressedButtons(ViewHost& host) {
    // Held by id: every press renders again, which replaces the nodes of the tree before.
    std::vector<std::string> held;
    for (const auto* button : host.tree().findAll([](const Node& node) {
             return node.is<kind::Button>() && node.accessibilityIdentifier().ends_with("ressed");
         }))
        held.push_back(button->path);
    for (const auto& id : held) host.pressDown(*host.node(id));
}

// Opens every disclosure, so that a page shows what lies behind it.
void expandDisclosures(ViewHost& host) {
    std::vector<std::string> closed;
    for (const auto* group : host.tree().findAll([](const Node& node) { return node.is<kind::DisclosureGroup>(); }))
        closed.push_back(group->path);
    for (const auto& id : closed) host.toggle(*host.node(id));
}

int writePages(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    tidewell::platform::MainActor mainActor;
    tidewell::platform::SystemClock clock(mainActor);
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const auto host =
            ViewHost::create(Gallery{mainActor, clock.now(), makeFocusSamples(mainActor, clock)}, mainActor, clock);
        host->setColorScheme(scheme);
        // The controls write their selection into the store when they appear, which renders again.
        host->tree();
        mainActor.runUntilIdle();
        expandDisclosures(*host);
        holdPressedButtons(*host);
        const std::string page =
            HtmlPage::render(host->tree(), {.title = "Tidewell design gallery", .fonts = &FontRegistry::shared()});
        const auto file = folder / (scheme == ColorScheme::dark ? "gallery-dark.html" : "gallery-light.html");
        std::ofstream(file) << page;
        std::cout << file.string() << "\n";
    }
    return 0;
}

int serve(bool openInBrowser) {
    namespace platform = tidewell::platform;
    const platform::SystemProcessEnvironment environment;
    const auto runtimeFolder = platform::ensureRuntimeFolder(platform::StandardDirectories(environment));
    if (!runtimeFolder) {
        std::cerr << "tidewell_design_gallery: no runtime folder: " << runtimeFolder.error().description << "\n";
        return 1;
    }
    platform::MainActor mainActor;
    platform::SystemClock clock(mainActor);
    const platform::Logger logger(std::string(platform::tidewellLogSubsystem), "design-gallery");
    const auto host =
        ViewHost::create(Gallery{mainActor, clock.now(), makeFocusSamples(mainActor, clock)}, mainActor, clock);
    holdPressedButtons(*host);
    const auto server = platform::PageServer::start(mainActor, logger);
    server->serve("gallery", std::make_shared<platform::ServedWindow>(host, "Tidewell design gallery", logger));
    const auto bootstrap = server->writeBootstrapFile(*runtimeFolder, "gallery");
    if (!bootstrap) {
        std::cerr << "tidewell_design_gallery: " << bootstrap.error().description << "\n";
        return 1;
    }
    const std::string address = "file://" + bootstrap->string();
    std::cout << "Serving the gallery; open " << address << "\n" << std::flush;
    platform::LinuxWorkspace workspace(
        platform::URLOpener(std::make_shared<platform::SpawnProcessLauncher>(mainActor), logger));
    if (openInBrowser && !workspace.open(*platform::URL::fromString(address)))
        std::cerr << "tidewell_design_gallery: could not start xdg-open\n";

    boost::asio::signal_set stop(mainActor.context(), SIGINT, SIGTERM);
    stop.async_wait([&](const boost::system::error_code&, int) { mainActor.stop(); });
    mainActor.run();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    registerTidewellFonts();
    if (!arguments.empty() && arguments.front() == "--serve" && arguments.size() <= 2 &&
        (arguments.size() == 1 || arguments[1] == "--no-open"))
        return serve(arguments.size() == 1);
    if (arguments.size() != 1 || arguments.front().starts_with("--")) {
        std::cerr << "usage: tidewell_design_gallery OUTPUT_FOLDER\n"
                     "       tidewell_design_gallery --serve [--no-open]\n";
        return 2;
    }
    return writePages(arguments.front());
}
