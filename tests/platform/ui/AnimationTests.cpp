/*
 * Checks how animations reach the HTML page. `repeatBetween` is given two renders of the same
 * markup, and the test expects it to keep the later look, store each changed animatable value of
 * the earlier look in a `--tw-from-` property, and add one `tw-repeat-` keyframe animation per
 * property. The `ViewHost` tests render real views with `.animation` and check four things:
 * repeating animations emit those keyframes, easing marks only the render whose animation value
 * changed, reduced motion drops every animation, and a transition inside a repeating animation
 * plays once.
 */
#include "platform/async/MainActor.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/RepeatingKeyframes.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tidewell::platform::ui {
namespace {

// The flag given to `repeatForever` picks the playback: the expected markup shows `breathing` as
// "infinite alternate" and `sweeping` as plain "infinite".
const Animation breathing = Animation::easeInOut(1.2).repeatForever(true);
const Animation sweeping = Animation::easeInOut(1.35).repeatForever(false);

TEST(RepeatingKeyframesTest, ChangedStylesCycleFromTheEarlierLook) {
    struct Case {
        std::string name;
        std::string from;
        std::string to;
        Animation animation;
        std::string expected;
    };
    // Each case pairs the earlier look with the later one. A value is animated only when both
    // looks have it, it differs, and the markup around it matches. An animation already on the
    // element stays first and the repeat is appended after a comma. A semicolon inside a quoted
    // font name is not taken as the end of a declaration.
    const Case cases[] = {
        {"a scale and an opacity, played back and forth",
         R"h(<div style="transform:scale(0.94);opacity:0.72;"><i></i></div>)h",
         R"h(<div style="transform:scale(1.08);opacity:1;"><i></i></div>)h", breathing,
         R"h(<div style="transform:scale(1.08);opacity:1;--tw-from-transform:scale(0.94);--tw-from-opacity:0.72;)h"
         R"h(animation:tw-repeat-transform 1.2s ease-in-out infinite alternate,)h"
         R"h(tw-repeat-opacity 1.2s ease-in-out infinite alternate;"><i></i></div>)h"},
        {"an offset deep inside, swept one way",
         R"h(<div class="tw-z"><div style="transform:translate(-90px,0px)"></div></div>)h",
         R"h(<div class="tw-z"><div style="transform:translate(330px,0px)"></div></div>)h", sweeping,
         R"h(<div class="tw-z"><div style="transform:translate(330px,0px);--tw-from-transform:translate(-90px,0px);)h"
         R"h(animation:tw-repeat-transform 1.35s ease-in-out infinite;"></div></div>)h"},
        {"an entrance already playing keeps playing",
         R"h(<p style="animation:tw-enter-fade 0.2s linear both;width:10px;">a</p>)h",
         R"h(<p style="animation:tw-enter-fade 0.2s linear both;width:20px;">a</p>)h", breathing,
         R"h(<p style="animation:tw-enter-fade 0.2s linear both;width:20px;--tw-from-width:10px;)h"
         R"h(animation:tw-enter-fade 0.2s linear both,tw-repeat-width 1.2s ease-in-out infinite alternate;">a</p>)h"},
        {"a drawn shape, its quoted font untouched",
         R"h(<svg style="font-family:&quot;A;B&quot;;opacity:0"><circle style="opacity:0"/></svg>)h",
         R"h(<svg style="font-family:&quot;A;B&quot;;opacity:1"><circle style="opacity:0.5"/></svg>)h", breathing,
         R"h(<svg style="font-family:&quot;A;B&quot;;opacity:1;--tw-from-opacity:0;animation:tw-repeat-opacity )h"
         R"h(1.2s ease-in-out infinite alternate;"><circle style="opacity:0.5;--tw-from-opacity:0;)h"
         R"h(animation:tw-repeat-opacity 1.2s ease-in-out infinite alternate;"/></svg>)h"},
        {"a property that does not animate changes at once", R"h(<div style="padding:1px;"></div>)h",
         R"h(<div style="padding:2px;"></div>)h", breathing, R"h(<div style="padding:2px;"></div>)h"},
        {"a property only one look has changes at once", R"h(<div></div>)h", R"h(<div style="opacity:0.5"></div>)h",
         breathing, R"h(<div style="opacity:0.5"></div>)h"},
        {"a view that came in the meantime", R"h(<div style="opacity:0"></div>)h",
         R"h(<div style="opacity:1"><span>new</span></div>)h", breathing,
         R"h(<div style="opacity:1"><span>new</span></div>)h"},
    };
    // The case name is streamed into the failure message, so a failing row names itself.
    for (const auto& testCase : cases)
        EXPECT_EQ(repeatBetween(testCase.from, testCase.to, testCase.animation), testCase.expected) << testCase.name;
}

// A halo that starts breathing when it comes on screen, as the loading glyph does.
struct Glyph {
    // Defaults to the 1.2 s back-and-forth animation used across this file.
    Animation animation = breathing;

    View body(BuildContext& context) const {
        // The state starts false and `onAppear` sets it true, so the first tree the test reads
        // already shows the breathing look, with the still look as where the cycle starts.
        const auto isBreathing = context.state(StateKey<bool>{"isBreathing"}, false);
        // The second argument to `.animation` is the value whose change starts the animation:
        // "still" turning into "breathing" here.
        return ZStack({View(Circle())
                           .frame(Frame::fixed(34, 34))
                           .scaleEffect(*isBreathing ? 1.08 : 0.94)
                           .opacity(*isBreathing ? 1.0 : 0.72)})
            .animation(animation, *isBreathing ? "breathing" : "still")
            .onAppear([isBreathing] { isBreathing.set(true); });
    }
};

// The manual clock starts at the epoch and moves only when a test advances it.
struct AnimationTest : ::testing::Test {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{}};
};

// Unlike the `repeatBetween` table, the rendered scale is written with two arguments, so the
// searched strings use "scale(1.08,1.08)".
TEST_F(AnimationTest, ARepeatingAnimationCyclesBetweenTheLooksBeforeAndAfterItsValueChanged) {
    const auto host = ViewHost::create(Glyph{}, mainActor, clock);
    const std::string html = HtmlPage::body(host->tree()).html;
    EXPECT_NE(html.find("transform:scale(1.08,1.08);--tw-from-transform:scale(0.94,0.94);"
                        "animation:tw-repeat-transform 1.2s ease-in-out infinite alternate;"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("opacity:1;--tw-from-opacity:0.72;"
                        "animation:tw-repeat-opacity 1.2s ease-in-out infinite alternate;"),
              std::string::npos)
        << html;
    // It plays keyframes rather than easing single changes.
    EXPECT_EQ(html.find("--tw-animate"), std::string::npos);
    // Later renders with the same value keep the same keyframes, so the page's animation runs on.
    host->setLocale("en_GB");
    // Changing the locale forces a render while `isBreathing` stays true, so equal HTML shows the
    // keyframes are written identically.
    EXPECT_EQ(HtmlPage::body(host->tree()).html, html);
}

// A panel that eases changes of its size, as the popover does, showing a word that may change without it.
struct Panel {
    // Both fields point at values the test owns and changes between renders; `body` reads whatever
    // they hold at each build.
    std::shared_ptr<const bool> tall;
    std::shared_ptr<const std::string> word;

    View body(BuildContext&) const {
        // Only a change of this "tall"/"short" string eases the frame; a change of `word` alone
        // renders without easing.
        return VStack({Text(*word)})
            .frame(Frame::fixed(100, *tall ? 200 : 100))
            .animation(Animation::easeInOut(0.18), *tall ? "tall" : "short");
    }
};

// The initial render is read first, so every later call is compared against a render that already
// exists.
TEST_F(AnimationTest, AnEasingAnimationEasesOnlyTheRenderWhoseChangeIsOfItsValue) {
    const auto tall = std::make_shared<bool>(false);
    const auto word = std::make_shared<std::string>("Start");
    const auto host = ViewHost::create(Panel{tall, word}, mainActor, clock);
    (void)host->tree();
    // Each call changes the locale to force a render, then reports whether that render carries the
    // width and height easing list.
    const auto renderEases = [&](const std::string& locale) {
        host->setLocale(locale);
        const std::string html = HtmlPage::body(host->tree()).html;
        return html.find("--tw-animate:width 0.18s ease-in-out,height 0.18s ease-in-out,") != std::string::npos;
    };
    // Every other property of everything inside would ease too, frame by frame.
    *word = "Running";
    // Only the word changed, and the animation value stays "short", so nothing eases.
    EXPECT_FALSE(renderEases("en_GB"));
    *tall = true;
    // The value goes from "short" to "tall", so this render eases.
    EXPECT_TRUE(renderEases("en_US"));
    // The value is still "tall" from the previous render, so this render does not ease.
    EXPECT_FALSE(renderEases("de_DE"));
    *tall = false;
    *word = "Start";
    // The word and the height both change back; the easing appears because the value changed, even
    // though the word changed in the same render.
    EXPECT_TRUE(renderEases("en_GB"));
}

// Reduced motion is set before the first tree is built.
TEST_F(AnimationTest, ReducedMotionPlaysNoRepeatingAnimation) {
    const auto host = ViewHost::create(Glyph{}, mainActor, clock);
    host->setReduceMotion(true);
    const std::string html = HtmlPage::body(host->tree()).html;
    EXPECT_EQ(html.find("animation:"), std::string::npos);
    // The breathing state is still applied: the view shows its final scale without animating to
    // it.
    EXPECT_NE(html.find("scale(1.08,1.08)"), std::string::npos);
}

TEST_F(AnimationTest, AViewThatComesAndGoesInsideARepeatingAnimationDoesSoOnce) {
    // The host lives only inside this lambda, so the page is read once and the host is released
    // before the checks.
    const std::string html = [&] {
        const auto host = ViewHost::create(
            VStack({Text("a").transition(Transition::opacity())}).animation(breathing, "v"), mainActor, clock);
        return HtmlPage::body(host->tree()).html;
    }();
    // The enter fade takes the duration and curve of the surrounding repeating animation but has
    // no "infinite", so it plays once.
    EXPECT_NE(html.find(R"(animation:tw-enter-fade 1.2s ease-in-out both;")"), std::string::npos) << html;
    // The exit is kept in `data-exit` with the same timing, to run when the view leaves.
    EXPECT_NE(html.find(R"(data-exit="tw-exit-fade 1.2s ease-in-out both")"), std::string::npos) << html;
}

}  // namespace
}  // namespace tidewell::platform::ui
