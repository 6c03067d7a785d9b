#pragma once

#include "account/AuthStore.h"
#include "account/MacReleasePolicyStore.h"
#include "account/UpdateChecking.h"
#include "app/popover/MacRoutineBreakInterventionRequest.h"
#include "app/popover/PopoverContentInputs.h"
#include "app/popover/PopoverDetailScreen.h"
#include "app/popover/PopoverServices.h"
#include "app/popover/PopoverTab.h"
#include "app/settings/LaunchAtLoginController.h"
#include "blocking/apps/MacAppBlockingSelectionStore.h"
#include "blocking/breaks/MacRoutineBreakStore.h"
#include "blocking/policy/EnforcementStore.h"
#include "focus/DeepWorkSettingsDraft.h"
#include "focus/FocusSessionStore.h"
#include "onboarding/MacAccountOnboardingDraft.h"
#include "platform/foundation/Instant.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"
#include "routines/WebsiteBlockingStore.h"

#include <functional>
#include <memory>
#include <optional>

namespace tidewell::app {

// The popover's navigation, presentation and preview state. The menu-bar
// controller gives its starting values; the popover keeps it for as long as
// its content exists and never resets it by itself.
struct PopoverState {
    // The settings tab's debug panel is open.
    bool isAdminPanelExpanded = false;
    bool isComponentBoardPresented = false;
    bool isDeepWorkInfoPresented = false;
    // Shown in place of the tabs.
    std::optional<PopoverDetailScreen> detailScreen{};
    bool isOnboardingCompletionVisible = false;
    // An onboarding flow shown as a preview, whose completions change nothing.
    std::optional<MacAccountOnboardingMode> onboardingPreviewMode{};
    bool isOnboardingPreviewCompletionVisible = false;
    // Edited by the Deep Work settings screen and kept here only: never sent or stored.
    DeepWorkSettingsDraft deepWorkSettingsDraft{.minimumHours = 2.0, .maximumHours = 4.0, .daysPerWeek = 4};
    PopoverTab selectedTab = PopoverTab::focus;
    // While present, the breathing pause before a routine break is shown.
    std::optional<MacRoutineBreakInterventionRequest> routineBreakIntervention{};

    bool operator==(const PopoverState&) const = default;
};

struct PopoverSize {
    double width = 0;
    double height = 0;

    bool operator==(const PopoverSize&) const = default;
};

// The root of the status item's popover: observes the stores, keeps the
// popover's state, sizes the popover from both, and shows the one screen the
// gate picks: the update notice, sign-in, setup and onboarding, a detail
// screen or the tabs.
struct ContentView {
    PopoverContentInputs inputs;
    PopoverState initialState;
    std::shared_ptr<const PopoverServices> services;

    platform::ui::View body(platform::ui::BuildContext& context) const;

    // Whether anything is enforced right now: blocked domains, blocked
    // applications, or a routine break whose end lies ahead of the clock.
    // Chosen applications alone do not count.
    bool isBlockingActive() const;
    // Only the focus tab's height follows the clock: `focusTabHeight` is asked for only when it is shown.
    PopoverSize popoverSize(const PopoverState& state, const std::function<double()>& focusTabHeight) const;
    // The height the focus tab's content needs for the focus session's state.
    double focusTabContentHeight(platform::Instant now) const;
    bool isSetupFlowVisible(const PopoverState& state) const;
    // The blocklists loaded, onboarding targets some, and none of them has an application yet.
    bool needsDesktopAppSelection() const;
};

}  // namespace tidewell::app
