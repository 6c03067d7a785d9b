/*
 * Tests the launch-at-login settings control by hosting it in a ViewHost and reading back the
 * built tree for each state. The tree gives the toggle position, whether the toggle can be
 * flipped, any spinner, the note texts and the settings button. The control's callbacks append
 * each requested value to requested and count presses of the settings button, so a flip or a press
 * can be checked afterwards.
 */
#include "app/settings/LaunchAtLoginSettingsControl.h"

#include "platform/async/MainActor.h"
#include "platform/ui/ViewHost.h"
#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

namespace tidewell::app {
namespace {

using platform::ui::Node;
namespace kind = platform::ui::kind;
using State = LaunchAtLoginState;

// This is a snapshot of what one state renders, compared field by field with the expected
// snapshot.
struct Shown {
    bool toggleOn;
    bool toggleEnabled;
    bool spinner;
    std::vector<std::string> notes;  // the texts under the toggle, in order
    bool settingsButton;
};

class LaunchAtLoginSettingsControlTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::ui::ViewHost> show(State state) {
        return platform::ui::ViewHost::create(
            LaunchAtLoginSettingsControl{std::move(state), [this](bool enabled) { requested.push_back(enabled); },
                                         [this] { ++settingsOpened; }},
            mainActor, clock);
    }

    // Everything is read from the tree first. toggleEnabled comes from whether the host accepted a
    // flip, and an accepted flip also sends a request through the control's callback.
    static Shown shown(platform::ui::ViewHost& host) {
        const Node& tree = host.tree();
        const Node* toggle = tree.find<kind::Toggle>();
        Shown result{toggle->as<kind::Toggle>()->isOn.get(),
                     false,
                     tree.find<kind::ProgressView>() != nullptr,
                     {},
                     tree.findText("Open Login Items Settings") != nullptr};
        // Notes are the Text nodes outside any toggle or button, which leaves out the toggle's
        // label and the button titles. They are gathered in tree order by their accessibility
        // labels.
        for (const auto* note : tree.findAll([](const Node& node) {
                 return node.is<kind::Text>() && node.enclosing<kind::Toggle>() == nullptr &&
                        node.enclosing<kind::Button>() == nullptr;
             })) {
            result.notes.push_back(note->accessibilityLabel());
        }
        // Last: a flip may build the tree again.
        result.toggleEnabled = host.toggle(*toggle);
        return result;
    }

    platform::MainActor mainActor;
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    std::vector<bool> requested;
    int settingsOpened = 0;
};

TEST_F(LaunchAtLoginSettingsControlTest, EachStateShowsItsToggleAndNotes) {
    const std::string explanation = "Starts Tidewell automatically after you sign in to this Mac.";
    const std::string approval = "Allow Tidewell in System Settings before it can open at login.";
    const struct {
        State state;
        Shown shown;
    } cases[] = {
        {State::Enabled{}, {true, true, false, {explanation}, false}},
        {State::Disabled{}, {false, true, false, {explanation}, false}},
        {State::Updating{true}, {true, false, true, {explanation}, false}},
        {State::RequiresApproval{}, {false, false, false, {explanation, approval}, true}},
        {State::Failed{true, "login.key.not.localised"},
         {true, true, false, {explanation, "login.key.not.localised"}, false}},
    };
    // The fixture lives across the loop, so requested is cleared for each case. A Failed state's
    // message appears as the second note exactly as given.
    for (const auto& [state, expected] : cases) {
        requested.clear();
        const auto host = show(state);
        const auto actual = shown(*host);
        EXPECT_EQ(actual.toggleOn, expected.toggleOn);
        EXPECT_EQ(actual.toggleEnabled, expected.toggleEnabled);
        // An accepted flip requests the opposite of the shown position. For example, Enabled shows
        // the toggle on, so the request is {false}. A toggle that refuses the flip requests
        // nothing.
        EXPECT_EQ(requested, expected.toggleEnabled ? std::vector<bool>{!expected.toggleOn} : std::vector<bool>{});
        EXPECT_EQ(actual.spinner, expected.spinner);
        EXPECT_EQ(actual.notes, expected.notes);
        EXPECT_EQ(actual.settingsButton, expected.settingsButton);
    }
}

TEST_F(LaunchAtLoginSettingsControlTest, TheSettingsButtonOpensSystemSettings) {
    const auto host = show(State::RequiresApproval{});
    // press reports whether the button accepted the press, and the button is found as the one
    // around the title text.
    ASSERT_TRUE(host->press(*host->tree().findText("Open Login Items Settings")->enclosing<kind::Button>()));
    EXPECT_EQ(settingsOpened, 1);
}

}  // namespace
}  // namespace tidewell::app
