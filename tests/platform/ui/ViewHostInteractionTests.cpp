/*
 * Checks how a ViewHost sends input to the nodes of its rendered tree. Each test builds a view,
 * renders it with ViewHost::create, and acts on nodes it finds by kind, text or path: press,
 * pressDown/release, perform, type and pressKey. It then checks the return value (false when the
 * input is refused) and the bindings or logs the controls write to. Other tests cover
 * renderVersion and hasChangedMeaning, which compare a node path with what an earlier render
 * showed there, and per-view state under keys.
 */
#include "platform/async/MainActor.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisclosureGroup.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell::platform::ui {
namespace {

struct ViewHostInteractionTest : ::testing::Test {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{}};

    std::shared_ptr<ViewHost> host(View root) { return ViewHost::create(std::move(root), mainActor, clock); }
    template <class Kind>
    static std::string idOf(const std::shared_ptr<ViewHost>& shown) {
        // Returns the path of the first node of the given kind; the tests use this path as the id
        // a page would send back with an event.
        return shown->tree().find<Kind>()->path;
    }
};

// The focus controls' one button: "Cancel" for a while, then "Stop focusing" at the same place.
struct FocusButton {
    // Chooses the button's title, and so the meaning the same node path carries from render to
    // render.
    Binding<bool> pastGrace;
    std::vector<std::string>* pressed;
    View body() const {
        const std::string title = pastGrace.get() ? "Stop focusing" : "Cancel";
        return VStack({Text("25:00"), Button(title, [log = pressed, title] { log->push_back(title); })});
    }
};

TEST_F(ViewHostInteractionTest, AnEventFromAPageReachesTheNodeItSawAndNoOther) {
    auto pastGrace = Binding<bool>::owning(false);
    std::vector<std::string> pressed;
    const auto shown = host(FocusButton{pastGrace, &pressed});
    const std::string id = idOf<kind::Button>(shown);
    // The render version the page is taken to have seen; the later meaning checks compare against
    // it.
    const auto seen = shown->renderVersion();

    EXPECT_TRUE(shown->press(*shown->node(id)));
    EXPECT_GT(shown->renderVersion(), seen);  // the press rendered again; the button means the same
    // Same title and same action, so the re-render did not change what the page saw at this path.
    EXPECT_FALSE(shown->hasChangedMeaning(id, seen));
    EXPECT_TRUE(shown->press(*shown->node(id)));

    pastGrace.set(true);
    shown->setLocale("en_GB");  // any change renders again
    EXPECT_TRUE(shown->node(id)->is<kind::Button>());
    // The node at the path is still a Button but now reads "Stop focusing", so it means something
    // other than what the page saw in render `seen`.
    EXPECT_TRUE(shown->hasChangedMeaning(id, seen));
    // A path that matches no node in the tree finds nothing.
    EXPECT_EQ(shown->node("root.body.9"), nullptr);
    // Against the current render nothing has changed, so a page that saw the new title may press
    // it.
    EXPECT_FALSE(shown->hasChangedMeaning(id, shown->renderVersion()));
    EXPECT_TRUE(shown->press(*shown->node(id)));
    EXPECT_EQ(pressed, (std::vector<std::string>{"Cancel", "Cancel", "Stop focusing"}));
}

// A tab bar that a render the page never showed took away or relabelled, and the next render put back as it was.
TEST_F(ViewHostInteractionTest, AButtonRebuiltAsThePageShowedItTakesThePressAimedAtIt) {
    struct TabBar {
        Binding<std::string> title;
        std::vector<std::string>* pressed;
        View body() const {
            const std::string shown = title.get();
            return VStack({Text("Tidewell"),
                           shown.empty() ? View(Text("Loading"))
                                         : View(Button(shown, [log = pressed, shown] { log->push_back(shown); }))});
        }
    };
    // First pass: the button is replaced by a Text. Second pass: the button is relabelled "Stop".
    // Both passes then restore "Settings".
    for (const std::string between : {"", "Stop"}) {
        SCOPED_TRACE("in between: \"" + between + "\"");
        auto title = Binding<std::string>::owning("Settings");
        std::vector<std::string> pressed;
        const auto shown = host(TabBar{title, &pressed});
        const std::string id = idOf<kind::Button>(shown);
        const auto seen = shown->renderVersion();

        for (const std::string& now : {between, std::string("Settings")}) {
            title.set(now);
            shown->setLocale("en_GB");  // any change renders again
            // Forces each render in turn, so the in-between tree is really built and not merged
            // into the next render.
            shown->tree();
        }
        // At least two renders have passed since `seen`, one for each value of the title.
        ASSERT_GT(shown->renderVersion(), seen + 1);

        // The node at the path reads "Settings" again as the page saw it, so the press aimed at it
        // is taken.
        EXPECT_FALSE(shown->hasChangedMeaning(id, seen));
        EXPECT_TRUE(shown->press(*shown->node(id)));
        EXPECT_EQ(pressed, std::vector<std::string>{"Settings"});
    }
}

TEST_F(ViewHostInteractionTest, AToggleTakesTheValueItIsSentSoARepeatedEventCannotFlipItBack) {
    auto isOn = Binding<bool>::owning(false);
    auto expanded = Binding<bool>::owning(false);
    const auto shown =
        host(VStack({Toggle(Text("Enabled"), isOn), DisclosureGroup(Text("More"), expanded, Text("x"))}));
    // Sends SetOn{true} twice; the second does not flip the control back because the value is set,
    // not toggled.
    for (int repeat = 0; repeat < 2; ++repeat) {
        EXPECT_TRUE(shown->perform(*shown->tree().find<kind::Toggle>(), interaction::SetOn{true}));
        EXPECT_TRUE(shown->perform(*shown->tree().find<kind::DisclosureGroup>(), interaction::SetOn{true}));
    }
    EXPECT_TRUE(isOn.get());
    EXPECT_TRUE(expanded.get());
    // A toggle does not take typed text, so perform returns false.
    EXPECT_FALSE(shown->perform(*shown->tree().find<kind::Toggle>(), interaction::Type{"x"}));
}

TEST_F(ViewHostInteractionTest, InputOutsideTheSheetOrAlertOnTopIsRefused) {
    auto sheetShown = Binding<bool>::owning(true);
    auto alertShown = Binding<bool>::owning(false);
    auto name = Binding<std::string>::owning("");
    int startPresses = 0;
    int keepPresses = 0;
    struct Sheet {
        Binding<bool> alertShown;
        int* keepPresses;
        View body() const {
            return Button("Ask", [shown = alertShown] { shown.set(true); })
                .alert("Are you sure?", alertShown,
                       {{"Keep", AlertButton::Role::cancel, [log = keepPresses] { ++*log; }}});
        }
    };
    const auto shown =
        host(VStack({Button("Start", [&] { ++startPresses; }), TextField("Name", name)}).sheet(sheetShown, [&] {
            return View(Sheet{alertShown, &keepPresses});
        }));
    const auto button = [&](std::string_view title) -> const Node& {
        return *shown->tree().findText(title)->enclosing<kind::Button>();
    };

    // The sheet is on top, so the controls under it refuse both a press and typing.
    EXPECT_FALSE(shown->press(button("Start")));
    EXPECT_FALSE(shown->type(*shown->tree().find<kind::TextField>(), "x"));
    EXPECT_TRUE(shown->press(button("Ask")));
    EXPECT_FALSE(shown->press(button("Ask")));  // the alert is on top now
    // Keep is the alert's cancel button; pressing it closes the alert and counts one press.
    EXPECT_TRUE(shown->press(button("Keep")));
    sheetShown.set(false);
    // Hiding the sheet only takes effect with a re-render, which the locale change triggers.
    shown->setLocale("en_GB");
    EXPECT_TRUE(shown->press(button("Start")));
    EXPECT_EQ(startPresses, 1);
    EXPECT_EQ(keepPresses, 1);
    // The refused typing wrote nothing to the binding.
    EXPECT_EQ(name.get(), "");
}

TEST_F(ViewHostInteractionTest, ADisabledButtonCannotBeHeldPressed) {
    int presses = 0;
    const auto shown = host(Button("Locked", [&] { ++presses; }).disabled(true));
    const Node& button = *shown->tree().find<kind::Button>();

    // A disabled button refuses the press-down, so it never draws pressed and a release has
    // nothing to finish.
    EXPECT_FALSE(shown->pressDown(button));
    EXPECT_FALSE(shown->tree().find<kind::Button>()->as<kind::Button>()->isPressed);
    EXPECT_FALSE(shown->release(button));
    EXPECT_EQ(presses, 0);
}

TEST_F(ViewHostInteractionTest, AKeyPressReachesTheEnabledControlHoldingItsShortcutWithCtrlForCommand) {
    std::vector<std::string> pressed;
    auto isOn = Binding<bool>::owning(false);
    const auto shown = host(VStack({
        Button("Quit", [&] { pressed.push_back("Quit"); }).keyboardShortcut({"q", true}),
        Button("Refresh", [&] { pressed.push_back("Refresh"); }).keyboardShortcut({"r", true}).disabled(true),
        Toggle(Text("Blocking"), isOn).keyboardShortcut({"b", true, true}),
        Button("Advance", [&] { pressed.push_back("Advance"); }).keyboardShortcut({"space", true, true, false, true}),
    }));

    struct Case {
        KeyPress key;
        bool taken;
    };
    // A key must carry the same modifiers as the shortcut: Ctrl stands for Command, and an extra
    // Super makes the key miss. Letter case is ignored, so "B" reaches the Toggle bound to "b" and
    // turns it on. " " reaches the "space" shortcut of Advance.
    const Case cases[] = {
        {{"q", true}, true},
        {{"Q", true}, true},                        // Caps Lock does not change the key
        {{"q", false, false, false, true}, false},  // Super is the desktop's, not Command
        {{"q", true, false, false, true}, false},
        {{"q"}, false},
        {{"r", true}, false},  // disabled
        {{"B", true, true}, true},
        {{" ", true, true}, true},
        {{"x", true}, false},
    };
    for (const auto& testCase : cases) EXPECT_EQ(shown->pressKey(testCase.key), testCase.taken) << testCase.key.key;
    // Only the taken keys that belong to buttons are logged; the "B" press went to the Toggle.
    EXPECT_EQ(pressed, (std::vector<std::string>{"Quit", "Quit", "Advance"}));
    EXPECT_TRUE(isOn.get());
}

TEST_F(ViewHostInteractionTest, AViewThatTakesNoClicksPassesThemOnToNothingInsideIt) {
    int presses = 0;
    // allowsHitTesting(false) on the button itself refuses the press, so the action never runs.
    const auto shown = host(ZStack({Button("Under", [&] { ++presses; }).allowsHitTesting(false)}));
    EXPECT_FALSE(shown->press(*shown->tree().find<kind::Button>()));
    EXPECT_EQ(presses, 0);
}

// A counter whose count is state of its own, shown under a key its screen chooses.
struct Tally {
    View body(BuildContext& context) const {
        const auto count = context.state(StateKey<int>{"count"}, 0);
        return Button("Count " + std::to_string(*count), [count] { count.set(*count + 1); });
    }
};

TEST_F(ViewHostInteractionTest, AKeyOnAViewsBodyStartsItsStateAfresh) {
    auto routine = Binding<std::string>::owning("Workday");
    struct Screen {
        Binding<std::string> routine;
        // The id comes from the routine, so changing the routine gives Tally a new identity and a
        // new state.
        View body() const { return View(Tally{}).id(routine.get()); }
    };
    const auto shown = host(Screen{routine});
    EXPECT_TRUE(shown->press(*shown->tree().find<kind::Button>()));
    EXPECT_NE(shown->tree().findText("Count 1"), nullptr);

    routine.set("Rest");
    shown->setLocale("en_GB");
    // After the key changed, the count starts again at 0 in place of the 1 pressed before.
    EXPECT_NE(shown->tree().findText("Count 0"), nullptr);
}

TEST_F(ViewHostInteractionTest, AskingForStateAsAnotherTypeIsAClearError) {
    struct Clash {
        View body(BuildContext& context) const {
            context.state(StateKey<int>{"value"}, 0);
            // The key "value" already holds an int; asking for it again as std::string throws when
            // the body is built.
            context.state(StateKey<std::string>{"value"}, std::string());
            return Text("never");
        }
    };
    const auto shown = host(Clash{});
    try {
        // The clash surfaces when the tree is rendered, not when the host is created.
        shown->tree();
        FAIL() << "the clash went unnoticed";
    } catch (const StateTypeClash& clash) {
        const std::string message = clash.what();
        EXPECT_NE(message.find("#value\""), std::string::npos) << message;
        // Only the "std::" prefix of the other type is checked, so the message passes however its
        // string type is spelled.
        EXPECT_NE(message.find("holds int and was asked for as std::"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace tidewell::platform::ui
