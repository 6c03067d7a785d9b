/*
 * Tests that the global hot-key controller registers its shortcut with a scripted hot-key center
 * and runs its action on the main actor after each matching press. Presses with other identifiers
 * are ignored. A failed install or registration leaves no registration or handler behind. A press
 * that arrives after the controller is destroyed does nothing. Each test builds controllers
 * through the fixture, which shares one main actor and counts how often the action ran.
 */
#include "app/shell/GlobalHotKeyController.h"

#include "app/ScriptedHotKeyCenter.h"

#include <gtest/gtest.h>

#include <optional>

namespace tidewell::app {
namespace {

using platform::HotKeyIdentifier;

using Registration = testing::ScriptedHotKeyCenter::Registration;
using testing::ScriptedHotKeyCenter;

class GlobalHotKeyControllerTest : public ::testing::Test {
protected:
    // Each call builds a fresh controller over the given center with the advance-timer shortcut,
    // and its action only bumps advances.
    std::shared_ptr<GlobalHotKeyController> controllerOn(platform::HotKeyCenter& desktop) {
        return std::make_shared<GlobalHotKeyController>(
            advanceTimerShortcut(), [this] { ++advances; }, desktop, mainActor);
    }

    platform::MainActor mainActor;
    ScriptedHotKeyCenter center;
    int advances = 0;
};

TEST_F(GlobalHotKeyControllerTest, EachPressOfTheShortcutRunsTheActionLaterOnTheMainActor) {
    const auto controller = controllerOn(center);
    ASSERT_TRUE(controller->registerHotKey());
    EXPECT_EQ(center.registrations, (std::vector<Registration>{{49, 0x1300, {"TWTR", 1}}}));
    EXPECT_EQ(controller->shortcut().displayName, "Control-Shift-Command-Space");

    center.press({"TWTR", 1});
    // The press only queues work, so the count stays 0 until runUntilIdle drains the main actor.
    EXPECT_EQ(advances, 0);
    mainActor.runUntilIdle();
    EXPECT_EQ(advances, 1);

    // Identifiers that differ in either part, the signature or the number, must not run the
    // action, so only the final matching press raises the count from 1 to 2.
    for (const HotKeyIdentifier& other : {HotKeyIdentifier{"TWTR", 2}, HotKeyIdentifier{"XXXX", 1}})
        center.press(other);
    center.press({"TWTR", 1});
    mainActor.runUntilIdle();
    EXPECT_EQ(advances, 2);
}

TEST_F(GlobalHotKeyControllerTest, AFailedInstallOrRegistrationLeavesNothingBehind) {
    center.installs = false;
    EXPECT_FALSE(controllerOn(center)->registerHotKey());
    EXPECT_TRUE(center.registrations.empty());

    center.installs = true;
    center.registers = false;
    EXPECT_FALSE(controllerOn(center)->registerHotKey());
    // Registration failed after the install succeeded, so the installed handler must have been
    // taken out again.
    EXPECT_EQ(center.handler, nullptr);

    platform::UnavailableHotKeyCenter linuxDesktop;
    EXPECT_FALSE(controllerOn(linuxDesktop)->registerHotKey());
}

TEST_F(GlobalHotKeyControllerTest, APressAfterTheControllerIsGoneDoesNothing) {
    auto controller = controllerOn(center);
    ASSERT_TRUE(controller->registerHotKey());
    // Destroying the controller before the press checks that a handler still held by the center
    // cannot reach the action.
    controller.reset();
    center.press({"TWTR", 1});
    mainActor.runUntilIdle();
    EXPECT_EQ(advances, 0);
}

}  // namespace
}  // namespace tidewell::app
