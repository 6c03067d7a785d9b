/*
 * Tests LaunchAtLoginController against a scripted login-item service and a flag-backed
 * preferences store. Fixture moves both into the controller but keeps raw pointers to them, so
 * tests can set statuses and failures and then read the recorded calls. The service also keeps a
 * pointer back to the controller, so it can record the state the controller shows while each
 * register or unregister runs. The cases cover how the raw status maps to a state, the Updating
 * state during a change and the state it ends in, changes that are refused, and a default that is
 * applied only once.
 */
#include "app/settings/LaunchAtLoginController.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tidewell::app {
namespace {

using State = LaunchAtLoginState;

// A login-item service whose status and failures a test sets; it records each
// call with the state the controller showed while it ran.
struct ScriptedService final : LaunchAtLoginServicing {
    int status() const override { return currentStatus; }
    std::expected<void, std::string> registerLoginItem() override {
        return change("register", LaunchAtLoginStatus::enabled);
    }
    std::expected<void, std::string> unregisterLoginItem() override {
        return change("unregister", LaunchAtLoginStatus::notRegistered);
    }
    void openSystemSettings() override { calls.push_back("open settings"); }

    // Records the call, then either applies the scripted failure by setting status to
    // statusAfterFailure and returning the message, or sets the status this call would leave.
    std::expected<void, std::string> change(std::string call, LaunchAtLoginStatus after) {
        calls.push_back(std::move(call));
        // The back pointer is null until Fixture sets it, so calls made before then record no
        // state.
        if (controller) statesDuringCalls.push_back(*controller->state);
        if (failure) {
            currentStatus = statusAfterFailure;
            return std::unexpected(*failure);
        }
        currentStatus = static_cast<int>(after);
        return {};
    }

    // The status is a raw int so tests can feed values outside the enum, such as 7 or -1.
    int currentStatus = 0;
    std::optional<std::string> failure;
    int statusAfterFailure = 0;
    std::vector<std::string> calls;
    std::vector<State> statesDuringCalls;
    const LaunchAtLoginController* controller = nullptr;
};

struct FlagPreferences final : LaunchAtLoginPreferences {
    bool hasAppliedDefault() const override { return applied; }
    void markDefaultApplied() override { applied = true; }
    bool applied = false;
};

struct Fixture {
    explicit Fixture(int status, bool applied = false) {
        // The raw pointers are taken before ownership moves into the controller, and they stay
        // valid while the optional holds it.
        auto ownedService = std::make_unique<ScriptedService>();
        ownedService->currentStatus = status;
        service = ownedService.get();
        auto ownedPreferences = std::make_unique<FlagPreferences>();
        ownedPreferences->applied = applied;
        preferences = ownedPreferences.get();
        controller.emplace(std::move(ownedService), std::move(ownedPreferences));
        // This is set only after emplace, because the controller does not exist before then.
        service->controller = &*controller;
    }

    ScriptedService* service;
    FlagPreferences* preferences;
    std::optional<LaunchAtLoginController> controller;
};

// This is the failed state for an unrecognised status: not enabled, and carrying the controller's
// own message.
const State notFound = State::Failed{false, std::string(LaunchAtLoginController::notFoundMessage)};

// The flag is the enabled value the failed state should show. The cases pass true only when the
// status after the failure is 1.
State updateFailed(bool isEnabled) {
    return State::Failed{isEnabled, "Tidewell couldn't update this login setting. The disk is full."};
}

TEST(LaunchAtLoginControllerTest, TheStatusDecidesTheStateFromTheStart) {
    // Status 0, 1 and 2 map to Disabled, Enabled and RequiresApproval, and any other value,
    // including 7 and -1, maps to the not-found failure.
    const std::pair<int, State> cases[] = {
        {0, State::Disabled{}}, {1, State::Enabled{}}, {2, State::RequiresApproval{}},
        {3, notFound},          {7, notFound},         {-1, notFound},
    };
    for (const auto& [status, state] : cases) {
        Fixture fixture(status);
        EXPECT_EQ(*fixture.controller->state, state) << status;
        // refresh must read the status again, so every starting state ends as Enabled once the
        // status becomes 1.
        fixture.service->currentStatus = 1;
        fixture.controller->refresh();
        EXPECT_EQ(*fixture.controller->state, State::Enabled{}) << status;
    }
}

TEST(LaunchAtLoginControllerTest, AChangeShowsUpdatingThenEndsByTheStatusOrTheFailure) {
    const struct {
        int status;
        bool wanted;
        std::optional<int> statusAfterFailure;
        std::vector<std::string> calls;
        State during;
        State after;
    } cases[] = {
        {0, true, std::nullopt, {"register"}, State::Updating{false}, State::Enabled{}},
        {1, false, std::nullopt, {"unregister"}, State::Updating{true}, State::Disabled{}},
        {1, true, std::nullopt, {"register"}, State::Updating{true}, State::Enabled{}},
        {3, true, std::nullopt, {"register"}, State::Updating{false}, State::Enabled{}},
        {0, true, 2, {"register"}, State::Updating{false}, State::RequiresApproval{}},
        {0, true, 1, {"register"}, State::Updating{false}, updateFailed(true)},
        {1, false, 0, {"unregister"}, State::Updating{true}, updateFailed(false)},
        {1, false, 3, {"unregister"}, State::Updating{true}, updateFailed(false)},
    };
    // Updating carries whether the toggle was on before the change, so status 3 shows
    // Updating{false}. On failure, the status left behind decides the result: 2 still ends as
    // RequiresApproval, 1 gives Failed{true}, and 0 or 3 give Failed{false}. Asking for the
    // current value still makes the call, as in status 1 with wanted true.
    for (const auto& testCase : cases) {
        Fixture fixture(testCase.status);
        if (testCase.statusAfterFailure) {
            fixture.service->failure = "The disk is full.";
            fixture.service->statusAfterFailure = *testCase.statusAfterFailure;
        }
        fixture.controller->setEnabled(testCase.wanted);
        EXPECT_EQ(fixture.service->calls, testCase.calls) << testCase.status << testCase.wanted;
        // Exactly one recorded state shows that each change makes a single service call.
        EXPECT_EQ(fixture.service->statesDuringCalls, std::vector<State>{testCase.during});
        EXPECT_EQ(*fixture.controller->state, testCase.after) << testCase.status << testCase.wanted;
    }
}

TEST(LaunchAtLoginControllerTest, ChangesWhileUpdatingOrAwaitingApprovalAreRefused) {
    // Status 2 starts in RequiresApproval, where setEnabled must not call the service.
    Fixture waiting(2);
    waiting.controller->setEnabled(true);
    EXPECT_TRUE(waiting.service->calls.empty());

    Fixture updating(0);
    // The state is forced to Updating to check that a second change is refused and the state is
    // left untouched.
    updating.controller->state = State::Updating{false};
    updating.controller->setEnabled(true);
    EXPECT_TRUE(updating.service->calls.empty());
    EXPECT_EQ(*updating.controller->state, State::Updating{false});
}

// In every case the flag is set afterwards. Registration is tried only when the flag was not yet
// set and the status is 0 or 3. A failing register still sets the flag and ends in Failed{false}.
TEST(LaunchAtLoginControllerTest, TheDefaultIsTriedOncePerUserWhateverComesOfIt) {
    const struct {
        int status;
        bool applied;
        bool fails;
        std::vector<std::string> calls;
        State after;
    } cases[] = {
        {0, false, false, {"register"}, State::Enabled{}}, {0, false, true, {"register"}, updateFailed(false)},
        {3, false, false, {"register"}, State::Enabled{}}, {1, false, false, {}, State::Enabled{}},
        {2, false, false, {}, State::RequiresApproval{}},  {0, true, false, {}, State::Disabled{}},
    };
    for (const auto& testCase : cases) {
        Fixture fixture(testCase.status, testCase.applied);
        if (testCase.fails) fixture.service->failure = "The disk is full.";
        fixture.controller->applyDefaultIfNeeded();
        EXPECT_TRUE(fixture.preferences->applied);
        EXPECT_EQ(fixture.service->calls, testCase.calls) << testCase.status << testCase.applied;
        EXPECT_EQ(*fixture.controller->state, testCase.after) << testCase.status << testCase.applied;
    }
}

}  // namespace
}  // namespace tidewell::app
