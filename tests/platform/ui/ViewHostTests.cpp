/*
 * Checks how a ViewHost renders a view tree and keeps it up to date. A fixture creates the host on
 * a MainActor with a ManualClock, so timers run only when the test moves the clock and drains the
 * actor. The tests cover how modifiers and environment values reach nodes, how state lives or is
 * dropped across renders, and how controls write through their bindings. They also cover when
 * appear, disappear, change and task hooks run, and what makes the host render again: a locale or
 * scene phase change, an observed publisher, timeline ticks, and whether the tree is shown.
 */
#include "platform/async/MainActor.h"
#include "platform/reactive/Published.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/DisclosureGroup.h"
#include "platform/ui/Picker.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <chrono>
#include <string>

namespace tidewell::platform::ui {
namespace {

using namespace std::chrono_literals;

struct HostFixture : ::testing::Test {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};

    std::shared_ptr<ViewHost> host(View root) { return ViewHost::create(std::move(root), mainActor, clock); }
};

// A counter whose count is state of its own.
struct Counter {
    std::string name;

    View body(BuildContext& context) const {
        const auto count = context.state(StateKey<int>{"count"}, 0);
        // The count is kept per Counter by the host under the key "count"; Add raises it and the
        // next render shows it.
        return VStack({Text(name + " " + std::to_string(*count)), Button("Add", [count] { count.set(*count + 1); })});
    }
};

using ViewHostTest = HostFixture;

TEST_F(ViewHostTest, KeepsModifiersInOrderAndLetsTheClosestEnvironmentValueWin) {
    const auto view = VStack({Text("inner").font(Font::system(11)).padding(4).opacity(0.5), Text("outer")})
                          .font(Font::system(20))
                          .foregroundColor(Color::white());
    const auto shown = host(view);
    const Node& tree = shown->tree();

    const Node* inner = tree.findText("inner");
    ASSERT_NE(inner, nullptr);
    // The font given to the VStack is not copied into the inner node's modifiers; only the inner
    // text's own three are, in the order they were applied.
    ASSERT_EQ(inner->modifiers.size(), 3U);
    EXPECT_TRUE(std::holds_alternative<SetFont>(inner->modifiers[0]));
    EXPECT_TRUE(std::holds_alternative<Padding>(inner->modifiers[1]));
    EXPECT_EQ(inner->modifier<Opacity>()->value, 0.5);
    // The closest font wins: 11 from the text itself over 20 from the stack, while the outer text
    // inherits 20.
    EXPECT_EQ(inner->environment.font->size, 11);
    EXPECT_EQ(tree.findText("outer")->environment.font->size, 20);
    EXPECT_EQ(inner->environment.foregroundColor, Color::white());
    // Modifiers add no nodes, so the inner text's parent is the root VStack node.
    EXPECT_EQ(inner->parent, &tree);
}

TEST_F(ViewHostTest, StateSurvivesRendersAndStartsAfreshWhenItsViewReturns) {
    auto showCounter = Binding<bool>::owning(true);
    struct Screen {
        Binding<bool> showCounter;
        View body() const { return VStack({showCounter.get() ? View(Counter{"apples"}) : View(), Counter{"pears"}}); }
    };
    const auto shown = host(Screen{showCounter});

    // findText finds the first "Add", which belongs to the apples counter, so both presses go to
    // it.
    EXPECT_TRUE(shown->press(*shown->tree().findText("Add")->enclosing<kind::Button>()));
    EXPECT_TRUE(shown->press(*shown->tree().findText("Add")->enclosing<kind::Button>()));
    EXPECT_NE(shown->tree().findText("apples 2"), nullptr);
    EXPECT_NE(shown->tree().findText("pears 0"), nullptr);

    showCounter.set(false);
    shown->setLocale("en_GB");  // any change renders again
    // Renders with the apples counter gone, so its state is dropped before it comes back.
    shown->tree();
    showCounter.set(true);
    shown->setLocale("en_US");
    // The returning counter starts again at 0, while pears is unaffected.
    EXPECT_NE(shown->tree().findText("apples 0"), nullptr);
}

TEST_F(ViewHostTest, DisabledControlsRefuseEveryInteraction) {
    int presses = 0;
    auto isOn = Binding<bool>::owning(false);
    auto text = Binding<std::string>::owning("");
    auto count = Binding<int>::owning(1);
    const auto view = VStack({Button("Go", [&] { ++presses; }), Toggle(Text("Switch"), isOn), TextField("Name", text),
                              Stepper(Text("Days"), count, 1, 7)})
                          .disabled(true);
    const auto shown = host(view);

    EXPECT_FALSE(shown->press(*shown->tree().findText("Go")->enclosing<kind::Button>()));
    EXPECT_FALSE(shown->toggle(*shown->tree().findText("Switch")->enclosing<kind::Toggle>()));
    EXPECT_FALSE(shown->type(*shown->tree().find<kind::TextField>(), "x"));
    EXPECT_FALSE(shown->increment(*shown->tree().findText("Days")->enclosing<kind::Stepper>()));
    EXPECT_EQ(presses, 0);
    EXPECT_FALSE(isOn.get());
    EXPECT_EQ(text.get(), "");
    EXPECT_EQ(count.get(), 1);
}

TEST_F(ViewHostTest, ControlsWriteThroughTheirBindings) {
    auto isOn = Binding<bool>::owning(false);
    auto text = Binding<std::string>::owning("");
    auto count = Binding<int>::owning(6);
    auto choice = Binding<std::string>::owning("a");
    auto expanded = Binding<bool>::owning(false);
    std::string submitted;
    const auto view = VStack({
        Toggle(Text("Switch"), isOn),
        TextField("Name", text).onSubmit([&] { submitted = text.get(); }),
        Stepper(Text("Days"), count, 1, 7),
        Picker("Preset", choice, std::vector<std::pair<std::string, std::string>>{{"a", "Standard"}, {"b", "Long"}}),
        DisclosureGroup(Text("More"), expanded, Text("Hidden detail")),
    });
    const auto shown = host(view);

    EXPECT_TRUE(shown->toggle(*shown->tree().find<kind::Toggle>()));
    EXPECT_TRUE(shown->type(*shown->tree().find<kind::TextField>(), "example.com"));
    EXPECT_TRUE(shown->submit(*shown->tree().find<kind::TextField>()));
    EXPECT_TRUE(shown->increment(*shown->tree().find<kind::Stepper>()));
    // The stepper range is 1..7: the first press goes from 6 to 7, the second is accepted but the
    // value stays at 7.
    EXPECT_TRUE(shown->increment(*shown->tree().find<kind::Stepper>()));  // stops at the top of the range
    EXPECT_TRUE(shown->select(*shown->tree().find<kind::Picker>(), 1));
    // There are only two options, so index 2 is refused and the choice stays "b".
    EXPECT_FALSE(shown->select(*shown->tree().find<kind::Picker>(), 2));
    // The group's content is not in the tree until it is expanded.
    EXPECT_EQ(shown->tree().findText("Hidden detail"), nullptr);
    EXPECT_TRUE(shown->toggle(*shown->tree().find<kind::DisclosureGroup>()));

    EXPECT_TRUE(isOn.get());
    EXPECT_EQ(submitted, "example.com");
    EXPECT_EQ(count.get(), 7);
    EXPECT_EQ(choice.get(), "b");
    EXPECT_EQ(shown->tree().find<kind::Picker>()->as<kind::Picker>()->selectedIndex, 1);
    EXPECT_NE(shown->tree().findText("Hidden detail"), nullptr);
}

// Dims the label while the button is held down.
class DimmingStyle final : public ButtonStyle {
public:
    View makeBody(const ButtonStyleConfiguration& configuration, const EnvironmentValues&) const override {
        // Reads isPressed from the configuration, so a press-down that makes the host re-render
        // changes the label's opacity.
        return configuration.label.opacity(configuration.isPressed ? 0.5 : 1);
    }
};

TEST_F(ViewHostTest, AButtonHeldDownDrawsPressedAndActsOnlyWhenReleased) {
    int presses = 0;
    const auto shown = host(Button("Hold", [&] { ++presses; }).buttonStyle(std::make_shared<DimmingStyle>()));
    const auto opacity = [&] { return shown->tree().findText("Hold")->modifier<Opacity>()->value; };

    EXPECT_EQ(opacity(), 1);
    const auto button = [&]() -> const Node& { return *shown->tree().findText("Hold")->enclosing<kind::Button>(); };
    // Holding the button down only marks it pressed and redraws; the action waits for the release.
    shown->pressDown(button());
    EXPECT_EQ(opacity(), 0.5);
    EXPECT_TRUE(button().as<kind::Button>()->isPressed);
    EXPECT_EQ(presses, 0);
    EXPECT_TRUE(shown->release(button()));
    EXPECT_EQ(opacity(), 1);
    EXPECT_EQ(presses, 1);
}

TEST_F(ViewHostTest, RunsAppearDisappearAndChangeHooksAfterTheRenderThatCausesThem) {
    auto shownFlag = Binding<bool>::owning(true);
    auto value = Binding<int>::owning(1);
    std::vector<std::string> events;
    struct Screen {
        Binding<bool> shownFlag;
        Binding<int> value;
        std::vector<std::string>* events;
        View body() const {
            const auto log = events;
            const View detail = shownFlag.get()
                                    ? Text("detail").onAppear([log] { log->push_back("appear"); }).onDisappear([log] {
                                          log->push_back("disappear");
                                      })
                                    : View();
            return VStack(
                {detail,
                 Text("value")
                     .onChange<int>(value.get(),
                                    [log](const int& old, const int& now) {
                                        log->push_back("change " + std::to_string(old) + "->" + std::to_string(now));
                                    })
                     .onChange<int>(
                         value.get(),
                         [log](const int&, const int& now) { log->push_back("initial " + std::to_string(now)); },
                         true)});
        }
    };
    const auto shown = host(Screen{shownFlag, value, &events});
    shown->tree();
    // The first render runs the appear hook and the initial-value change handler, and not the
    // plain onChange.
    EXPECT_EQ(events, (std::vector<std::string>{"appear", "initial 1"}));

    events.clear();
    shown->setLocale("fr_FR");
    shown->tree();
    // A re-render with the same views and values runs no hooks.
    EXPECT_TRUE(events.empty());  // nothing appeared and nothing changed

    value.set(2);
    shownFlag.set(false);
    shown->setLocale("en_US");
    shown->tree();
    // One render both removed the detail and changed the value: disappear comes first, then both
    // change handlers in their order.
    EXPECT_EQ(events, (std::vector<std::string>{"disappear", "change 1->2", "initial 2"}));
}

TEST_F(ViewHostTest, RendersAgainWhenAnObservedPublisherSends) {
    Published<int> minutes{25};
    // A period of 0s means the timeline is not rendered again by ticks; only the observed
    // publisher makes it render again here.
    const auto shown = host(TimelineView(
        clock.now(), 0s, [&](Clock::TimePoint) { return Text(std::to_string(minutes.value()) + " minutes"); }));
    shown->observe(minutes.publisher());
    EXPECT_NE(shown->tree().findText("25 minutes"), nullptr);

    minutes = 50;
    // The new value reaches the host through the main actor, so the render waits until the actor
    // is drained.
    mainActor.runUntilIdle();
    EXPECT_NE(shown->tree().findText("50 minutes"), nullptr);
}

TEST_F(ViewHostTest, APeriodicTimelineRendersEachTickFromTheHostClock) {
    const auto start = clock.now();
    int renders = 0;
    const auto shown = host(TimelineView(start, 1s, [&](Clock::TimePoint date) {
        ++renders;
        // Shows how far the tick date is from the start, so each render tells which tick it was
        // built for.
        return Text(std::to_string(std::chrono::duration_cast<std::chrono::seconds>(date - start).count()) + "s");
    }));
    EXPECT_NE(shown->tree().findText("0s"), nullptr);

    // After 1.5 s the timeline shows the 1 s tick, not the clock's time.
    clock.advance(1500ms);
    mainActor.runUntilIdle();
    EXPECT_NE(shown->tree().findText("1s"), nullptr);
    clock.advance(500ms);
    mainActor.runUntilIdle();
    EXPECT_NE(shown->tree().findText("2s"), nullptr);
    // One render at the start and one for each of the two ticks passed.
    EXPECT_EQ(renders, 3);
}

// While nothing shows the tree, neither a change nor the clock renders it; it
// is rendered as things are then once it is asked for or shown again.
TEST_F(ViewHostTest, RendersNothingWhileNotShownUntilTheTreeIsAskedForOrShownAgain) {
    Published<int> minutes{25};
    int builds = 0;
    const auto shown = host(TimelineView(clock.now(), 1s, [&](Clock::TimePoint) {
        ++builds;
        return Text(std::to_string(minutes.value()) + " minutes");
    }));
    shown->observe(minutes.publisher());
    int rendered = 0;
    shown->didRender = [&] { ++rendered; };
    shown->tree();

    shown->setShown(false);
    minutes = 50;
    for (int tick = 0; tick < 3; ++tick) {
        clock.advance(1s);
        mainActor.runUntilIdle();
    }
    // While hidden, neither the publisher nor three clock ticks built the body again.
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(rendered, 0);

    shown->setShown(true);
    mainActor.runUntilIdle();
    // Showing it again renders once with the latest value, and the ticks resume after that.
    EXPECT_EQ(rendered, 1);
    EXPECT_NE(shown->tree().findText("50 minutes"), nullptr);
    clock.advance(1s);
    mainActor.runUntilIdle();
    EXPECT_EQ(rendered, 2);

    shown->setShown(false);
    minutes = 60;
    mainActor.runUntilIdle();
    EXPECT_EQ(rendered, 2);
    // A hidden host still renders when the tree is asked for, though the change alone did not make
    // it render.
    EXPECT_NE(shown->tree().findText("60 minutes"), nullptr);
}

TEST_F(ViewHostTest, AKeyedTaskIsCancelledWhenItsKeyChangesOrItsViewGoesAway) {
    auto key = Binding<std::string>::owning("first");
    auto present = Binding<bool>::owning(true);
    std::vector<std::string> events;
    struct Screen {
        Binding<std::string> key;
        Binding<bool> present;
        std::vector<std::string>* events;
        View body() const {
            if (!present.get()) return Text("gone");
            // The task is keyed by the current key, so a new key replaces it, and it waits on a
            // timer that won't fire within the test.
            return Text("loading").task(key.get(), [log = events, name = key.get()]() -> boost::asio::awaitable<void> {
                log->push_back("start " + name);
                boost::asio::steady_timer forever(co_await boost::asio::this_coro::executor, std::chrono::hours(24));
                try {
                    co_await forever.async_wait(boost::asio::use_awaitable);
                } catch (const boost::system::system_error&) {
                    log->push_back("cancelled " + name);
                    // Rethrows so the cancellation still ends the coroutine after it is logged.
                    throw;
                }
            });
        }
    };
    const auto shown = host(Screen{key, present, &events});
    shown->tree();
    mainActor.runUntilIdle();

    key.set("second");
    shown->setLocale("de_DE");
    shown->tree();
    // Draining the actor lets the first task see its cancellation and the second task start.
    mainActor.runUntilIdle();
    present.set(false);
    shown->setLocale("en_US");
    // Replacing the view with a Text removes the task's view, which cancels the second task.
    shown->tree();
    mainActor.runUntilIdle();

    // Cancellation reaches a task asynchronously, so the new one may start first.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"cancelled first", "cancelled second", "start first", "start second"}));
}

TEST_F(ViewHostTest, SheetsAndAlertsPresentFromTheirBindingsAndDismissThemselves) {
    auto sheetShown = Binding<bool>::owning(false);
    auto alertShown = Binding<bool>::owning(true);
    bool stopped = false;
    struct Done {
        // The dismiss action from the environment closes the sheet that shows this view by
        // clearing its binding.
        View body(BuildContext& context) const { return Button("Done", context.environment().dismiss); }
    };
    const auto view = Text("root")
                          .sheet(sheetShown, [] { return View(Done{}); })
                          .alert("Are you sure?", alertShown,
                                 {{"Keep focusing", AlertButton::Role::cancel},
                                  {"Stop focusing", AlertButton::Role::destructive, [&] { stopped = true; }}},
                                 "Your progress will reset.");
    const auto shown = host(view);

    EXPECT_EQ(shown->tree().findText("Done"), nullptr);
    // The alert's binding starts true, so its message is in the first tree.
    EXPECT_NE(shown->tree().findText("Your progress will reset."), nullptr);
    EXPECT_TRUE(shown->press(*shown->tree().findText("Stop focusing")->enclosing<kind::Button>()));
    EXPECT_TRUE(stopped);
    // A destructive button runs its action and then clears the alert's binding, which takes the
    // alert out of the tree.
    EXPECT_FALSE(alertShown.get());
    EXPECT_EQ(shown->tree().findText("Stop focusing"), nullptr);

    sheetShown.set(true);
    shown->setLocale("en_GB");
    ASSERT_NE(shown->tree().findText("Done"), nullptr);
    EXPECT_TRUE(shown->press(*shown->tree().findText("Done")->enclosing<kind::Button>()));
    // Done cleared the binding that presented the sheet.
    EXPECT_FALSE(sheetShown.get());
}

TEST_F(ViewHostTest, AChangeOfScenePhaseReachesOnChangeButNotItsInitialValue) {
    std::vector<ScenePhase> phases;
    struct Screen {
        std::vector<ScenePhase>* phases;
        View body(BuildContext& context) const {
            // No initial flag, so the handler skips the starting phase and logs only the two
            // changes set afterwards.
            return Text("popover").onChange<ScenePhase>(
                context.environment().scenePhase,
                [log = phases](const ScenePhase&, const ScenePhase& now) { log->push_back(now); });
        }
    };
    const auto shown = host(Screen{&phases});
    shown->tree();
    shown->setScenePhase(ScenePhase::inactive);
    shown->tree();
    shown->setScenePhase(ScenePhase::active);
    shown->tree();
    EXPECT_EQ(phases, (std::vector<ScenePhase>{ScenePhase::inactive, ScenePhase::active}));
}

}  // namespace
}  // namespace tidewell::platform::ui
