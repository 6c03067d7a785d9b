/*
 * Builds the full-screen break view: an icon, a title, a timer dial counting down to the period's
 * end, and a skip button, all over the background and the glowing frame. A timeline rebuilds the
 * content once a second from a stored start, each time recomputing the remaining time and the
 * progress from the session's times. Three pieces of state outlast rebuilds: whether a skip is
 * running, the fade-in opacity, and the timeline's start. The skip button spawns `runSkip` on the
 * main actor. This keeps the button disabled until `onSkip` answers, and re-enables it only when
 * the answer is false.
 */
#include "focus/BreakTakeoverView.h"

#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellTimerDial.h"
#include "focus/BreakTakeoverFrame.h"
#include "focus/FocusPeriodTiming.h"
#include "focus/MenuBarTimerDisplay.h"
#include "platform/async/MainActor.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace tidewell {

using namespace platform::ui;

namespace {

boost::asio::awaitable<void> runSkip(std::function<boost::asio::awaitable<bool>()> onSkip, State<bool> isSkipping) {
    // Set before the await, so the button is disabled and shows the skipping title for as long as
    // the skip runs.
    isSkipping.set(true);
    const bool ended = co_await onSkip();
    // On success the flag stays true, so the button stays disabled while the panels remain up.
    if (!ended) isSkipping.set(false);
}

View icon() {
    const Color success = tidewellSuccess();
    return Image::system("cup.and.saucer.fill")
        .font(Font::system(44, FontWeight::medium))
        .foregroundColor(success)
        .frame(Frame::fixed(88, 88))
        .background(Material::ultraThin)
        .clipShape(Circle())
        .overlay(Circle().stroke(success.opacity(0.7), {1}));
}

}  // namespace

std::string BreakTakeoverView::remainingTimeText(platform::Instant now) const {
    // A session with no end time shows "0:00".
    if (!session.periodEndTime) return "0:00";
    // Remaining time is floored to whole seconds, and a period already past shows 0 rather than a
    // negative count.
    return MenuBarTimerDisplay::format(std::max<std::int64_t>(0, flooredWholeSeconds(*session.periodEndTime - now)));
}

double BreakTakeoverView::progressPercent(platform::Instant now) const {
    if (!session.periodStartTime || !session.periodEndTime) return 0;
    // The period's length and the time elapsed are both counts of the same difference type, so
    // their ratio below does not depend on the unit.
    const double total = (*session.periodEndTime - *session.periodStartTime).count();
    // A zero, negative or NaN length gives 0, rather than dividing by zero.
    if (!(total > 0)) return 0;
    // For a period from 0 s to 300 s, 120 s in gives 40. Before the start this gives 0, and after
    // the end it gives 100.
    return tidewellClamped((now - *session.periodStartTime).count() / total * 100, 100);
}

View BreakTakeoverView::body(BuildContext& context) const {
    // State is looked up by key, so its value survives each rebuild of this view.
    const State<bool> isSkipping = context.state(StateKey<bool>{"isSkipping"}, false);
    const State<double> transitionProgress = context.state(StateKey<double>{"transitionProgress"}, 0.0);
    // The start is taken once, on the first build, so the one-second ticks count from when the
    // view first appeared.
    const State<platform::Clock::TimePoint> timelineStart =
        context.state(StateKey<platform::Clock::TimePoint>{"timelineStart"}, [&context] { return context.now(); });
    // With Reduce Motion on, the fade takes 0 seconds and the view appears at once.
    const Animation fadeIn = Animation::easeInOut(context.environment().reduceMotion ? 0 : fadeInSeconds);
    const Color success = tidewellSuccess();

    // The button is built once per body and captured into every tick, so the timeline's rebuilds
    // reuse it instead of making a new one each second.
    const View skipButton =
        Button(Text(std::string(*isSkipping ? skippingTitle : skipTitle)),
               [onSkip = onSkip, isSkipping, &mainActor = mainActor] { mainActor.spawn(runSkip(onSkip, isSkipping)); })
            .buttonStyle(plainButtonStyle())
            .modifier(tidewellText(TidewellTextStyle::button))
            .foregroundColor(success)
            .padding(EdgeInsets::horizontal(12))
            .frame(Frame::flexible().withMinHeight(32))
            .background(Material::ultraThin)
            .clipShape(Capsule())
            .overlay(Capsule().stroke(success.opacity(0.78), {1}))
            .disabled(*isSkipping)
            .accessibilityHint(std::string(skipHint));

    // The view is captured by value, so each tick computes the remaining time and progress from
    // this copy of the session.
    return TimelineView(*timelineStart, std::chrono::seconds(1),
                        [view = *this, skipButton, success, opacity = *transitionProgress,
                         fadeIn](platform::Clock::TimePoint date) {
                            // Each tick's date is converted to an instant for the session
                            // arithmetic.
                            const platform::Instant now(date);
                            const View content =
                                VStack({icon(),
                                        Text(std::string(title))
                                            .modifier(tidewellText(TidewellTextStyle::breakTakeoverTitle))
                                            .foregroundColor(success)
                                            .multilineTextAlignment(TextAlignment::center),
                                        TidewellTimerDial{.time = view.remainingTimeText(now),
                                                          .detail = std::string(dialDetail),
                                                          .tone = TidewellTimerDialTone::breakSession,
                                                          .value = view.progressPercent(now),
                                                          .size = 292,
                                                          .compact = false,
                                                          .foregroundColor = success},
                                        skipButton},
                                       HorizontalAlignment::center, 28)
                                    .padding(48);
                            // The frame is drawn at full progress, so its lines always span their
                            // edges.
                            return ZStack({View(tidewellBackground())
                                               .frame(Frame::flexible().withMaxWidth(infinity).withMaxHeight(infinity)),
                                           BreakTakeoverFrame{1}, content})
                                .frame(Frame::flexible().withMaxWidth(infinity).withMaxHeight(infinity))
                                .ignoresSafeArea()
                                .opacity(opacity)
                                .animation(fadeIn, std::to_string(opacity));
                        })
        .frame(Frame::flexible().withMaxWidth(infinity).withMaxHeight(infinity))
        .colorScheme(ColorScheme::light)
        .accessibilityElement(AccessibilityChildBehavior::contain)
        .onAppear([transitionProgress] {
            // Setting 0 and then 1 makes the opacity animate from 0 to 1 on every appearance, even
            // when the state is already 1 from an earlier one.
            transitionProgress.set(0);
            transitionProgress.set(1);
        });
}

}  // namespace tidewell
