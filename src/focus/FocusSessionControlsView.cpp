/*
 * Builds the popover's focus tab: a timeline that redraws each second while a focus period or
 * break runs, rows chosen by FocusSessionControlsState, a stop confirmation alert, and notices for
 * a lost connection and for the store's action error. Controls is built afresh on each body call
 * and copied by value into every closure, and the copies share the view through a shared pointer.
 * The timer choice lives in per-view state slots, is loaded from the store on appear, and is
 * written back through selectTimer whenever it changes and again just before each advance.
 */
#include "focus/FocusSessionControlsView.h"

#include "design/TidewellActionRow.h"
#include "design/TidewellDesign.h"
#include "design/TidewellTimerDial.h"
#include "design/WaitingForConnectionNotice.h"
#include "focus/FocusPeriodTiming.h"
#include "focus/FocusSessionControlsState.h"
#include "focus/FocusSessionTimerPreset.h"
#include "focus/MenuBarTimerDisplay.h"
#include "platform/foundation/Overloaded.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/KeptView.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace tidewell {

using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

// Diameter shared by the start dial and the running dial.
constexpr double dialSize = 244;

// Minutes leave the view truncated to whole minutes, through the shared
// saturating conversion: a value past `int` holds at its end, NaN gives 0.
int wholeMinutes(double minutes) {
    // Truncates toward zero before the saturating floor, so 25.9 gives 25 and -3.7 gives -3.
    const std::int64_t whole = flooredWholeSeconds(std::chrono::duration<double>(std::trunc(minutes)));
    return static_cast<int>(
        std::clamp<std::int64_t>(whole, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// How far the period has run, in percent; 0 without a whole period or for
// instants that give no number.
double progressPercent(const FocusSession& session, platform::Instant date) {
    if (!session.periodStartTime || !session.periodEndTime) return 0;
    // The total is at least one second, so a zero or reversed period never divides by zero; a 1500
    // second period at 750 seconds elapsed gives 50.
    const double total = std::max((*session.periodEndTime - *session.periodStartTime).count(), 1.0);
    const double elapsed = (date - *session.periodStartTime).count();
    // A negative elapsed time, before the start, shows 0, and elapsed time past the end holds at
    // 100.
    const double progress = (elapsed < 0 ? 0 : std::min(elapsed, total)) / total * 100;
    // A NaN from either instant passes through the comparisons above, so it is caught here.
    return std::isnan(progress) ? 0 : progress;
}

View note(std::string text) {
    return tidewellStyledText(std::move(text), TidewellTextStyle::caption, Color::secondary());
}

View fullWidth(View view) {
    return view.frame(Frame::flexible().withMaxWidth(infinity));
}

// The running focus period's action button: primary only for finishing.
struct FocusActionButtonStyle {
    bool isPrimary = false;

    View operator()(View content) const {
        return content.modifier(isPrimary ? tidewellPrimaryButton() : tidewellSecondaryButton());
    }
};

// The two-option chooser of the focus-and-break preset.
struct TidewellPresetPicker {
    // Writes through to the controls' selectedPreset slot.
    Binding<FocusSessionTimerPreset> selectedPreset;

    View body() const {
        std::vector<View> options;
        // One option per preset, side by side with no spacing, inside one shared rounded border.
        for (const auto preset : allFocusSessionTimerPresets) options.push_back(option(preset));
        return HStack(std::move(options), VerticalAlignment::center, 0)
            .background(RoundedRectangle(12).fill(tidewellBackground()))
            .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}));
    }

private:
    View option(FocusSessionTimerPreset preset) const {
        const bool isSelected = selectedPreset.get() == preset;
        const int focus = focusMinutes(preset);
        const int rest = breakMinutes(preset);
        const View label =
            VStack({tidewellStyledText(fmt::format("{}m", focus + rest), TidewellTextStyle::cardTitle,
                                       isSelected ? tidewellPrimaryText() : tidewellForeground())
                        .monospacedDigit(),
                    tidewellStyledText(fmt::format("{} focus \u00b7 {} break", focus, rest), TidewellTextStyle::caption,
                                       isSelected ? tidewellSecondaryForeground() : tidewellMutedForeground())},
                   HorizontalAlignment::leading, 6)
                .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity))
                .padding(14)
                .background(
                    RoundedRectangle(12).fill(isSelected ? tidewellPrimaryText().opacity(0.14) : Color::clear()))
                .overlay(RoundedRectangle(12).stroke(isSelected ? tidewellPrimaryText().opacity(0.35) : Color::clear(),
                                                     {1}));
        // The content shape makes the whole padded card pressable, not only its text.
        View button = Button(label, [binding = selectedPreset, preset] { binding.set(preset); })
                          .buttonStyle(plainButtonStyle())
                          .contentShape(Rectangle())
                          .frame(Frame::flexible().withMaxWidth(infinity));
        // Only the chosen option carries the selected trait for accessibility.
        return isSelected ? button.accessibilityAddTraits({AccessibilityTrait::isSelected}) : button;
    }
};

// The view's fields and the state it keeps, as its body and its buttons' tasks use them.
class Controls {
public:
    // Each state slot is looked up by its key in the build context and takes the given default on
    // first use; the view is copied into a new shared pointer on every build.
    Controls(const FocusSessionControlsView& view, BuildContext& context)
        : view_(std::make_shared<const FocusSessionControlsView>(view)),
          // Read once: a view that reads the clock is built again at every tick.
          timelineStart_(*context.state(StateKey<platform::Clock::TimePoint>{"timelineStart"},
                                        [&context] { return context.now(); })),
          selectedTimerMode_(context.state(StateKey<TimerMode>{"selectedTimerMode"}, TimerMode::countdown)),
          countUpMinutes_(context.state(StateKey<double>{"countUpMinutes"}, 25.0)),
          countDownMinutes_(context.state(StateKey<double>{"countDownMinutes"}, 25.0)),
          breakMinutes_(context.state(StateKey<double>{"breakMinutes"}, 5.0)),
          selectedPreset_(
              context.state(StateKey<FocusSessionTimerPreset>{"selectedPreset"}, FocusSessionTimerPreset::standard)),
          activeAlert_(context.state(StateKey<std::optional<FocusSessionControlsAlert>>{"activeAlert"},
                                     std::optional<FocusSessionControlsAlert>{})) {
        observeObject(context, "focusSessionStore", view_->focusSessionStore);
    }

    View body() const {
        // Each closure below captures its own copy of these controls rather than this object,
        // which does not outlive the body call.
        const Controls controls = *this;
        const auto storeSelection = [controls](const auto&, const auto&) { controls.storeSelection(); };
        // The alert stands outside the timeline, so a tick never dismisses it. After
        // the first frame it ticks on the clock's whole seconds, as the menu-bar
        // refresh does, so the dial and the status item change together.
        return TimelineView(
                   platform::Clock::TimePoint{}, 1s,
                   [controls](platform::Clock::TimePoint date) {
                       // Ticks from before the view was first built are raised to its start time,
                       // so no frame shows an instant earlier than that.
                       return controls.content(std::max(date, controls.timelineStart_));
                   },
                   [controls](platform::Clock::TimePoint date) { return controls.isSettled(date); })
            .alert("Are you sure?", stopConfirmationShown(),
                   {{"Keep focusing", AlertButton::Role::cancel},
                    {"Stop focusing", AlertButton::Role::destructive,
                     [controls] {
                         // The confirmed stop ends the period unrecorded, through the same call
                         // the Cancel button makes.
                         controls.run(controls.store().stopFocus(controls.view_->token, false, std::nullopt));
                     }}},
                   "Your progress will reset and this focus time will not be saved.")
            .onAppear([controls] {
                // Loads first, then writes back, so the store holds the whole-minute form of what
                // was loaded.
                controls.loadSelection();
                controls.storeSelection();
            })
            .onChange<std::optional<TimerMode>>(view_->session.timerMode,
                                                [controls](const auto&, const std::optional<TimerMode>& mode) {
                                                    // A session that states its mode overrides the local
                                                    // choice; a session without one still rewrites the
                                                    // stored selection.
                                                    if (mode) controls.selectedTimerMode_.set(*mode);
                                                    controls.storeSelection();
                                                })
            .onChange<TimerMode>(*selectedTimerMode_, storeSelection)
            .onChange<double>(*countUpMinutes_, storeSelection)
            .onChange<double>(*countDownMinutes_, storeSelection)
            .onChange<double>(*breakMinutes_, storeSelection);
    }

private:
    FocusSessionStore& store() const { return *view_->focusSessionStore; }
    bool isBusy() const { return *store().isPerformingAction; }

    // What the rows besides the running dial show and act on: a tick that
    // changes none of it leaves them as they were.
    struct RowInputs {
        FocusSessionControlsState state;
        bool isBusy = false;
        FocusSessionTimerPreset selectedPreset = FocusSessionTimerPreset::standard;
        double breakMinutes = 0;
        std::shared_ptr<const FocusSessionControlsView> view;

        // Views compare by pointer first, then by the fields the rows use, so a rebuilt view with
        // the same token, store, main actor and clock does not count as a change; the session is
        // left out because the state derived from it is already compared.
        bool operator==(const RowInputs& other) const {
            return state == other.state && isBusy == other.isBusy && selectedPreset == other.selectedPreset &&
                   breakMinutes == other.breakMinutes &&
                   (view == other.view ||
                    (view->token == other.view->token && view->focusSessionStore == other.view->focusSessionStore &&
                     &view->mainActor == &other.view->mainActor && &view->clock == &other.view->clock));
        }
    };

    // What the error row shows; the row is rebuilt only when the message, the detail or the
    // services change.
    struct ErrorInputs {
        std::string error;
        std::optional<std::string> detail;
        std::shared_ptr<const ErrorDetailsServices> services;

        bool operator==(const ErrorInputs&) const = default;
    };

    // Only a running period's dial moves with the clock; every other state
    // stays as it is until the session changes.
    bool isSettled(platform::Clock::TimePoint tick) const {
        // Raises the tick to the start time exactly as the content does, so both judge the same
        // instant.
        const auto shown = FocusSessionControlsState::forSession(view_->session, std::max(tick, timelineStart_)).state;
        return !std::holds_alternative<FocusSessionControlsState::FocusRunning>(shown) &&
               !std::holds_alternative<FocusSessionControlsState::BreakRunning>(shown);
    }

    View content(platform::Clock::TimePoint tick) const {
        const platform::Instant date = tick;
        const auto state = FocusSessionControlsState::forSession(view_->session, date);
        std::vector<View> rows =
            stateContent(RowInputs{state, isBusy(), *selectedPreset_, *breakMinutes_, view_}, date);
        // Connection notices appear only while waiting for a connection: one for an ended period,
        // another while an action is in flight.
        if (view_->isWaitingForConnection) {
            if (std::holds_alternative<FocusSessionControlsState::WaitingForConvex>(state.state))
                rows.emplace_back(WaitingForConnectionNotice{"The timer moves on once it is back."});
            else if (isBusy())
                rows.emplace_back(WaitingForConnectionNotice{
                    "Your timer change is sent once it is back, while Tidewell keeps running."});
        }
        // When the store holds an action error, its row is appended after all the others.
        if (const auto& error = *store().actionError)
            rows.push_back(keptView(ErrorInputs{*error, *store().actionErrorDetail, view_->errorDetailsServices},
                                    [](const ErrorInputs& inputs) -> View {
                                        return ErrorDetailsView{inputs.error, inputs.detail, inputs.services};
                                    }));
        return VStack(std::move(rows), HorizontalAlignment::leading, 12);
    }

    // The state's rows, which stand in the controls' column. Only the running
    // dial shows the tick's date; the rest is kept across ticks.
    std::vector<View> stateContent(RowInputs inputs, platform::Instant date) const {
        using State = FocusSessionControlsState;
        using Rows = std::vector<View>;
        const Controls controls = *this;
        // Wraps a row builder in a kept view keyed by the row inputs, so the row is rebuilt only
        // when those inputs change, not on every tick.
        const auto kept = [&](View (Controls::*row)(const RowInputs&) const) {
            return keptView(inputs, [controls, row](const RowInputs& shown) { return (controls.*row)(shown); });
        };
        return std::visit(
            platform::Overloaded{
                [](const State::Unavailable&) { return Rows{note("No active deep work session")}; },
                [](const State::WaitingForConvex&) { return Rows{note("Waiting for the timer to finish...")}; },
                [&](const State::Start&) { return Rows{kept(&Controls::startSection)}; },
                [&](const State::FocusRunning&) {
                    return Rows{fullWidth(runningDial(date)), kept(&Controls::focusActionRow)};
                },
                [&](const State::BreakOffered&) { return Rows{kept(&Controls::breakOffer)}; },
                [&](const State::BreakRunning&) {
                    return Rows{fullWidth(runningDial(date)), kept(&Controls::endBreakButton)};
                },
            },
            inputs.state.state);
    }

    // Reads the preset slot directly; its inputs only decide when the row is rebuilt.
    View startSection(const RowInputs&) const {
        return fullWidth(VStack({startDial(), TidewellPresetPicker{selectedPreset_.binding()}, startButton()},
                                HorizontalAlignment::center, 18));
    }

    View focusActionRow(const RowInputs& inputs) const {
        // Reached only from the FocusRunning case, where stateContent chooses this row.
        const auto action = std::get<FocusSessionControlsState::FocusRunning>(inputs.state.state).action;
        return HStack({Spacer(), focusActionButton(action), Spacer()});
    }

    View endBreakButton(const RowInputs&) const {
        // Ending a break uses the same advance as every other step; for a running break that
        // advance is EndBreak.
        return button(fullWidth(Text("End break")), advanceAction()).modifier(tidewellPrimaryButton());
    }

    View startDial() const {
        const FocusSessionTimerPreset preset = *selectedPreset_;
        // The setup dial shows the preset's focus minutes as a full clock, such as "25:00" with
        // "25 focus + 5 break".
        return TidewellTimerDial{
            .time = fmt::format("{}:00", focusMinutes(preset)),
            .detail = fmt::format("{} focus + {} break", focusMinutes(preset), breakMinutes(preset)),
            .tone = TidewellTimerDialTone::setup,
            .value = 0,
            .size = dialSize,
            .compact = false,
            .foregroundColor = std::nullopt};
    }

    View runningDial(platform::Instant date) const {
        TidewellTimerDial dial{.time = {},
                               .detail = "Focus duration",
                               .tone = TidewellTimerDialTone::focus,
                               .value = progressPercent(view_->session, date),
                               .size = dialSize,
                               .compact = false,
                               .foregroundColor = std::nullopt};
        // Text and phase come from the menu-bar display, so the dial reads the same as the status
        // item.
        const MenuBarTimerDisplay display = MenuBarTimerDisplay::make(view_->session, date);
        if (const auto* timer = std::get_if<MenuBarTimerDisplay::Timer>(&display.display)) {
            const bool isBreak = timer->phase == MenuBarTimerDisplay::Phase::breakSession;
            dial.time = timer->text;
            dial.detail = isBreak ? "Break running" : "Focus running";
            dial.tone = isBreak ? TidewellTimerDialTone::breakSession : TidewellTimerDialTone::focus;
        } else {
            // Without a timer from the display, the dial falls back to the selected minutes of the
            // chosen mode, zero-padded, so 5 reads "05:00".
            const double minutes = *selectedTimerMode_ == TimerMode::countUp ? *countUpMinutes_ : *countDownMinutes_;
            dial.time = fmt::format("{:02}:00", wholeMinutes(minutes));
        }
        return dial;
    }

    View startButton() const {
        const Controls controls = *this;
        return button(fullWidth(Label("Start focus", "play.fill")),
                      [controls] { controls.run(startWithPreset(controls)); })
            .modifier(tidewellPrimaryButton())
            .accessibilityLabel("Start " + label(*selectedPreset_));
    }

    View focusActionButton(FocusSessionControlsState::FocusAction action) const {
        using Action = FocusSessionControlsState::FocusAction;
        const Controls controls = *this;
        std::string title;
        std::function<void()> press;
        switch (action) {
            case Action::cancel:
                title = "Cancel";
                press = [controls] {
                    controls.run(controls.store().stopFocus(controls.view_->token, false, std::nullopt));
                };
                break;
            case Action::stopFocusing:
                title = "Stop focusing";
                // Stop only raises the alert; the alert's destructive button makes the stop call.
                press = [controls] { controls.activeAlert_.set(FocusSessionControlsAlert::stopConfirm); };
                break;
            case Action::doneFocusing:
                title = "Done focusing";
                // Finishing a count-up period is an advance, which completes it with now as the
                // end.
                press = advanceAction();
                break;
        }
        return button(Text(title), std::move(press))
            .help(title)
            .modifier(FocusActionButtonStyle{action == Action::doneFocusing});
    }

    View breakOffer(const RowInputs&) const {
        const Controls controls = *this;
        const View leading =
            VStack({tidewellStyledText("Break ready", TidewellTextStyle::cardTitle, tidewellForeground()),
                    tidewellStyledText(fmt::format("{} min break", wholeMinutes(*breakMinutes_)),
                                       TidewellTextStyle::caption, tidewellMutedForeground())},
                   HorizontalAlignment::leading, 2);
        // Skip returns to focus mode without starting the break; Start break advances, which for
        // an offered break is StartBreak.
        const View trailing =
            HStack({button(Text("Skip"),
                           [controls] { controls.run(controls.store().returnToFocusMode(controls.view_->token)); })
                        .modifier(tidewellSecondaryButton()),
                    button(Text("Start break"), advanceAction()).modifier(tidewellPrimaryButton())},
                   VerticalAlignment::center, 8);
        return TidewellActionRow{leading, trailing};
    }

    // Every button of the controls waits while the store performs an action.
    View button(View label, std::function<void()> action) const {
        return Button(std::move(label), std::move(action)).disabled(isBusy());
    }

    std::function<void()> advanceAction() const {
        // Captures a copy of the controls so the task can read the selection and reach the store
        // after this body is gone.
        return [controls = *this] { controls.run(advanceFromControls(controls)); };
    }

    Binding<bool> stopConfirmationShown() const {
        // The alert shows while the slot holds stopConfirm. Dismissing clears the slot, and
        // setting true is ignored because only the Stop button fills it.
        return Binding<bool>{[alert = activeAlert_] { return *alert == FocusSessionControlsAlert::stopConfirm; },
                             [alert = activeAlert_](bool shown) {
                                 if (!shown) alert.set(std::nullopt);
                             }};
    }

    void loadSelection() const {
        const FocusSessionTimerSelection stored = *store().timerSelection;
        // The session's own mode takes precedence over the stored one.
        selectedTimerMode_.set(view_->session.timerMode.value_or(stored.timerMode));
        countUpMinutes_.set(stored.countUpLimitMinutes);
        countDownMinutes_.set(stored.countDownDurationMinutes);
        breakMinutes_.set(stored.breakDurationMinutes);
        // The count-up limit decides: every selection written here holds the same value in both.
        selectedPreset_.set(stored.countUpLimitMinutes > 49 ? FocusSessionTimerPreset::long_
                                                            : FocusSessionTimerPreset::standard);
    }

    void storeSelection() const {
        // Each minute value is truncated to whole minutes before it reaches the store.
        store().selectTimer(FocusSessionTimerSelection{*selectedTimerMode_, wholeMinutes(*countUpMinutes_),
                                                       wholeMinutes(*countDownMinutes_), wholeMinutes(*breakMinutes_)});
    }

    // The store's advance with the selection just written is the controls'
    // own: the same rule, the view's mode and whole minutes.
    static boost::asio::awaitable<bool> advanceFromControls(Controls controls) {
        // Now is read when the task starts, so the advance judges the instant of the press.
        const platform::Instant now = controls.view_->clock.now();
        // Writing first means the store advances with this view's mode and minutes rather than an
        // older selection.
        controls.storeSelection();
        co_return co_await controls.store().advance(controls.view_->token, now);
    }

    // A start always starts a countdown of the preset chosen when the task starts.
    static boost::asio::awaitable<bool> startWithPreset(Controls controls) {
        const platform::Instant now = controls.view_->clock.now();
        const FocusSessionTimerPreset preset = *controls.selectedPreset_;
        const int focus = focusMinutes(preset);
        const int rest = breakMinutes(preset);
        // All five slots and the store are set to the preset's countdown, so the count-up limit
        // matches as well, which loadSelection depends on.
        controls.selectedTimerMode_.set(TimerMode::countdown);
        controls.selectedPreset_.set(preset);
        controls.countUpMinutes_.set(focus);
        controls.countDownMinutes_.set(focus);
        controls.breakMinutes_.set(rest);
        controls.store().selectTimer(FocusSessionTimerSelection{TimerMode::countdown, focus, focus, rest});
        co_return co_await controls.store().advance(controls.view_->token, now);
    }

    // Starts the action as a task of its own on the main actor; its result is the store's to report.
    void run(boost::asio::awaitable<bool> action) const {
        // The store's shared pointer goes along with the task, so the store lives at least as long
        // as the spawned task.
        view_->mainActor.spawn(ignoringResult(view_->focusSessionStore, std::move(action)));
    }

    // The result is dropped; keepAlive is held only for the lifetime of the task.
    static boost::asio::awaitable<void> ignoringResult([[maybe_unused]] std::shared_ptr<FocusSessionStore> keepAlive,
                                                       boost::asio::awaitable<bool> action) {
        co_await std::move(action);
    }

    // Shared by the copies that every button and kept row holds.
    std::shared_ptr<const FocusSessionControlsView> view_;
    // The instant of the first build, kept in state so later builds see the same value.
    platform::Clock::TimePoint timelineStart_;
    State<TimerMode> selectedTimerMode_;
    State<double> countUpMinutes_;
    State<double> countDownMinutes_;
    State<double> breakMinutes_;
    State<FocusSessionTimerPreset> selectedPreset_;
    // Set by Stop focusing and cleared when the alert is dismissed.
    State<std::optional<FocusSessionControlsAlert>> activeAlert_;
};

}  // namespace

View FocusSessionControlsView::body(BuildContext& context) const {
    // A fresh Controls is built and dropped on each call; only its copies inside closures live on.
    return Controls(*this, context).body();
}

}  // namespace tidewell
