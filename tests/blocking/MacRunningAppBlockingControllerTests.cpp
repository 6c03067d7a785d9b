/*
 * Drives the macOS app-blocking controller against an in-memory workspace and a main actor that
 * runs queued tasks only when told. The tests check which running apps it hides or terminates, and
 * what it logs. Each apply runs a pass at once. While its list is non-empty, the controller keeps
 * one activation observer whose passes are queued on the main actor. An empty apply or the
 * controller's destruction removes that observer.
 */
#include "blocking/apps/MacRunningAppBlockingController.h"
#include "blocking/apps/NSWorkspaceRunningAppBlockingWorkspace.h"
#include "blocking/support/BlockedAppTesting.h"

#include "support/platform/appkit/InMemoryWorkspace.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <functional>

namespace tidewell {
namespace {

class MacRunningAppBlockingControllerTest : public ::testing::Test {
protected:
    // Activation only queues a pass on the main actor, so running the actor until idle is what
    // makes the pass happen before the test checks results.
    void activateAnyApplication() {
        workspace->activateApplication();
        mainActor.runUntilIdle();
    }

    platform::MainActor mainActor;
    std::shared_ptr<platform::InMemoryWorkspace> workspace = std::make_shared<platform::InMemoryWorkspace>();
    std::shared_ptr<platform::MemoryLogSink> logs = std::make_shared<platform::MemoryLogSink>();
    // The controller reaches the in-memory workspace only through the NSWorkspace adapter, which
    // posts activation work onto this fixture's main actor; log entries land in the memory sink
    // under the given subsystem and category.
    std::shared_ptr<MacRunningAppBlockingController> controller = MacRunningAppBlockingController::create(
        std::make_shared<NSWorkspaceRunningAppBlockingWorkspace>(workspace, mainActor),
        platform::Logger{"com.tidewellworks.macos", "MacAppBlocking", logs});
};

TEST_F(MacRunningAppBlockingControllerTest, HidesRunningBlockedApplicationsOnly) {
    const auto game = workspace->launch("com.example.game");
    const auto editor = workspace->launch("com.example.editor");
    const auto unnamed = workspace->launch(std::nullopt);
    const auto otherCase = workspace->launch("com.Example.Game");

    // The game is listed twice yet hidden once, and matching is exact: the differently cased id
    // and the app with no bundle id are left alone.
    controller->apply({blockedApp("com.example.game"), blockedApp("com.example.game")});

    EXPECT_EQ(game->hideRequests, 1);
    EXPECT_TRUE(game->hidden);
    for (const auto& untouched : {editor, unnamed, otherCase}) {
        EXPECT_EQ(untouched->hideRequests, 0);
        EXPECT_EQ(untouched->terminateRequests, 0);
    }
    EXPECT_TRUE(logs->entries().empty());
}

TEST_F(MacRunningAppBlockingControllerTest, ApplicationThatCannotBeHiddenIsLoggedThenTerminated) {
    const auto stubborn = workspace->launch("com.example.stubborn");
    stubborn->hideSucceeds = false;
    const auto quitting = workspace->launch("com.example.quitting");
    // An app already terminating is skipped outright, with no hide and no terminate request.
    quitting->terminated = true;

    controller->apply({blockedApp("com.example.stubborn"), blockedApp("com.example.quitting")});

    EXPECT_EQ(stubborn->terminateRequests, 1);
    EXPECT_EQ(logs->entries(),
              (std::vector<platform::LogEntry>{{platform::LogLevel::error, "com.tidewellworks.macos", "MacAppBlocking",
                                                "Hide failed for a blocked app; attempting termination"}}));
    EXPECT_EQ(quitting->hideRequests, 0);
    EXPECT_EQ(quitting->terminateRequests, 0);
}

// As on a desktop where no program may hide another: termination is the plan, not a failure.
TEST_F(MacRunningAppBlockingControllerTest, ApplicationThatOffersNoHidingIsTerminatedWithoutAnError) {
    const auto unhideable = workspace->launch("com.example.unhideable");
    unhideable->hidingOffered = false;

    controller->apply({blockedApp("com.example.unhideable")});
    // Clearing the flag plays an app that ignored the request to end, so the activation pass sees
    // it running and asks again: two terminate requests, no hide, no log.
    unhideable->terminated = false;
    activateAnyApplication();

    EXPECT_EQ(unhideable->hideRequests, 0);
    EXPECT_EQ(unhideable->terminateRequests, 2);
    EXPECT_TRUE(logs->entries().empty());
}

TEST_F(MacRunningAppBlockingControllerTest, AnApplicationThatKeepsRunningIsLoggedOncePerBlockingPeriod) {
    const auto stubborn = workspace->launch("com.example.stubborn");
    stubborn->hideSucceeds = false;
    const auto other = workspace->launch("com.example.other");
    other->hideSucceeds = false;
    // Each hide failure adds exactly one log entry, so the entry count is the number of failures
    // reported.
    const auto failuresLogged = [&] { return logs->entries().size(); };
    // Both ignore the request to end, and are asked again on every pass.
    const auto passAgain = [&](const std::function<void()>& pass) {
        stubborn->terminated = false;
        other->terminated = false;
        pass();
    };

    controller->apply({blockedApp("com.example.stubborn")});
    passAgain([&] { activateAnyApplication(); });
    passAgain([&] { activateAnyApplication(); });
    // One request from apply and one from each of the two activation passes make 3, but the
    // failure is logged only on the first.
    EXPECT_EQ(stubborn->terminateRequests, 3);
    EXPECT_EQ(failuresLogged(), 1u);

    // Widening the list keeps the same blocking period, so only the newly blocked app's failure is
    // logged.
    passAgain([&] { controller->apply({blockedApp("com.example.stubborn"), blockedApp("com.example.other")}); });
    passAgain([&] { activateAnyApplication(); });
    EXPECT_EQ(failuresLogged(), 2u) << "another application is logged once too";

    // An empty list ends the period, so blocking the same app again logs its failure anew.
    controller->apply({});
    passAgain([&] { controller->apply({blockedApp("com.example.stubborn")}); });
    EXPECT_EQ(failuresLogged(), 3u) << "a new blocking period logs it again";
}

TEST_F(MacRunningAppBlockingControllerTest, AnyActivationWhileBlockingHidesBlockedApplicationsAgain) {
    const auto game = workspace->launch("com.example.game");
    controller->apply({blockedApp("com.example.game")});
    controller->apply({blockedApp("com.example.game"), blockedApp("com.example.chat")});
    // Repeated applies reuse one observer, and each apply runs its own pass, hence two hide
    // requests.
    EXPECT_EQ(workspace->observerCount(), 1u);
    EXPECT_EQ(game->hideRequests, 2);

    game->hidden = false;  // the user brings it back
    // Launched after the last apply, the chat app is still caught by the next pass.
    const auto chat = workspace->launch("com.example.chat");
    workspace->activateApplication();
    EXPECT_EQ(game->hideRequests, 2) << "the pass runs in a task on the main actor, not inside the notification";
    mainActor.runUntilIdle();

    EXPECT_TRUE(game->hidden);
    EXPECT_TRUE(chat->hidden);
}

TEST_F(MacRunningAppBlockingControllerTest, EmptyApplyStopsObservingAndLeavesApplicationsHidden) {
    const auto game = workspace->launch("com.example.game");
    controller->apply({blockedApp("com.example.game")});

    // Ending the block drops the observer but does not unhide what was hidden, and later
    // activations hide nothing.
    controller->apply({});
    EXPECT_EQ(workspace->observerCount(), 0u);
    EXPECT_TRUE(game->hidden);

    game->hidden = false;
    activateAnyApplication();
    EXPECT_EQ(game->hideRequests, 1);
    EXPECT_FALSE(game->hidden);
}

TEST_F(MacRunningAppBlockingControllerTest, ActivationAfterTheControllerIsGoneDoesNothing) {
    const auto game = workspace->launch("com.example.game");
    controller->apply({blockedApp("com.example.game")});
    workspace->activateApplication();

    // Destroying the controller before the queued pass runs removes the observer, and the pass
    // then does nothing.
    controller.reset();
    mainActor.runUntilIdle();

    EXPECT_EQ(game->hideRequests, 1);
    EXPECT_EQ(workspace->observerCount(), 0u);
}

}  // namespace
}  // namespace tidewell
