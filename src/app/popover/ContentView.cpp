/*
 * Builds the status item popover's content. `body` subscribes to the stores, keeps a
 * `PopoverState` across renders, gives the popover a fixed size, and lets `PopoverGate` pick the
 * one screen to show. The gate checks a fixed order of conditions on every render and uses the
 * first that matches: update required, signed out, onboarding preview and completion flags, setup
 * loading, web onboarding, desktop app selection, a detail screen, and then the tabs. Screens and
 * sheets change navigation only by writing a changed copy of `PopoverState` through
 * `PopoverGate::update`. `popoverSize` walks a similar order to choose the frame for the screen
 * being shown.
 */
#include "app/popover/ContentView.h"

#include "account/Configuration.h"
#include "app/board/TidewellComponentBoardView.h"
#include "app/common/AppEnvironment.h"
#include "app/popover/DeepWorkSettingsScreen.h"
#include "app/popover/DetailScreens.h"
#include "app/popover/MainTabs.h"
#include "app/popover/OnboardingMarker.h"
#include "app/popover/SignInCard.h"
#include "app/popover/UpdateRequiredScreen.h"
#include "blocking/routines/MacRoutine.h"
#include "design/TidewellAlertStyle.h"
#include "design/TidewellDesign.h"
#include "design/TidewellFocusLoadingCard.h"
#include "design/TidewellLoadingOverlay.h"
#include "focus/DeepWorkInfoSheet.h"
#include "focus/FocusSessionControlsState.h"
#include "onboarding/AppBlockingAppSelectionScreen.h"
#include "onboarding/MacAccountOnboardingCompletionView.h"
#include "onboarding/MacAccountOnboardingView.h"
#include "onboarding/MacWebOnboardingRequiredView.h"
#include "platform/foundation/Overloaded.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/Stack.h"
#include "routines/MacRoutineBreakBreathingSheet.h"
#include "routines/RoutineDetailScreen.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tidewell::app {

using namespace platform::ui;

namespace {

// The easing length shared by the width and height animations in `body`.
constexpr double popoverAnimationDuration = 0.18;

// The gate: picks the popover's one screen from the stores and the popover's
// state, first match wins, afresh on every render.
class PopoverGate final {
public:
    // `root_` is kept as a reference, so a gate is only good during the `body` call that builds
    // it. Callbacks that outlive the render capture copies of `state_` or of store pointers
    // instead.
    PopoverGate(const ContentView& root, State<PopoverState> state, ScenePhase scenePhase)
        : root_(root),
          state_(std::move(state)),
          scenePhase_(scenePhase) {}

    View popoverContent() const {
        // The update check comes before sign-in, so a required update hides every other screen.
        // `popoverSize` gives this case 540 by 440.
        if (*root_.inputs.stores.releasePolicyStore->updateState == MacUpdateState::required) {
            const auto& info = root_.services->info;
            return View(UpdateRequiredScreen{root_.inputs.stores.authStore, root_.inputs.stores.releasePolicyStore,
                                             root_.inputs.stores.updateChecker, bundleShortVersionString(info),
                                             bundleBuildVersion(info)})
                .id("updateRequired");
        }
        // Past the update check, what shows depends only on whether there is a sign-in token.
        return accountContent();
    }

private:
    View accountContent() const {
        // A non-null token means signed in. The token is passed by reference to every signed-in
        // screen built below.
        if (const AuthToken* token = root_.inputs.stores.authStore->token()) return signedInContent(*token);
        // `popoverSize` gives the signed-out card 540 by 340.
        return ZStack({SignInCard{root_.inputs.stores.authStore, root_.inputs.requestClose}}, Alignment::top())
            .id("signIn");
    }

    View signedInContent(const AuthToken& token) const {
        // The preview and completion flags are checked before the account's setup state. A
        // completion screen therefore stays up after setup changes underneath it, and a preview
        // shows whatever the real setup state is.
        const PopoverState& state = *state_;
        if (state.isOnboardingPreviewCompletionVisible) {
            return View(MacAccountOnboardingCompletionView{"Back to Settings", returnToSettingsAfterPreview()})
                .id("previewCompletion");
        }
        if (state.onboardingPreviewMode) return onboardingPreview(*state.onboardingPreviewMode, token);
        if (state.isOnboardingCompletionVisible) {
            return View(MacAccountOnboardingCompletionView{"Go to Focus", goToFocusAfterOnboarding()})
                .id("onboardingCompletion");
        }
        const auto& routineStore = *root_.inputs.stores.blockingDataStore;
        // `needsDesktopAppSelection` returns false until the blocklists have loaded. Without the
        // `hasLoadedBlocklists` test, the tabs could show before the app-selection check can
        // decide.
        if (*routineStore.accountSetupState == MacAccountSetupState::loading || !*routineStore.hasLoadedBlocklists)
            return loadingCard(token);
        if (*routineStore.accountSetupState == MacAccountSetupState::needsFullOnboarding) return webOnboarding();
        // This is reached only once full onboarding is no longer needed. The desktop-app step is
        // asked for while no target blocklist has any application chosen.
        if (root_.needsDesktopAppSelection()) return desktopAppsOnboarding(token);
        if (state.detailScreen) return detailScreen(*state.detailScreen, token);
        // `MainTabs` gets a binding to the same state, so its tab and detail changes come back
        // through this gate on the next render.
        return VStack({MainTabs{token, root_, state_.binding()}}, HorizontalAlignment::center, 0).id("tabs");
    }

    // The shared base of both onboarding flows. Its targets come from the current snapshot and
    // focus session, and every completion callback is left empty for the caller to fill in.
    MacAccountOnboardingView onboardingFlow(MacAccountOnboardingMode mode, const AuthToken& token) const {
        return MacAccountOnboardingView{
            .mode = mode,
            .filters = {},
            .targetBlocklists = appSelectionTargetBlocklists(*root_.inputs.stores.blockingDataStore->snapshot,
                                                             root_.inputs.stores.focusSessionStore->session()),
            .selectionBlocklistID = onboardingSelectionBlocklistID(token),
            .selectionStore = root_.inputs.stores.appBlockingSelectionStore,
            .isPreviewMode = false,
            .setupError = std::nullopt,
            .onDismissSetupError = [] {},
            .onCompleteFullOnboarding = {},
            .onCompleteDesktopApps = {},
            .onFinish = {},
            .services = root_.services->appSelection,
        };
    }

    // Fills the flow with the account's real filters but makes both completions report success
    // without touching any store. Finishing then swaps the preview mode for the preview completion
    // screen.
    View onboardingPreview(MacAccountOnboardingMode mode, const AuthToken& token) const {
        auto flow = onboardingFlow(mode, token);
        flow.filters = root_.inputs.stores.blockingDataStore->snapshot->filters;
        flow.isPreviewMode = true;
        flow.onCompleteFullOnboarding = [](MacAccountOnboardingDraft) -> boost::asio::awaitable<bool> {
            // Reports the full-onboarding step as done at once. Nothing is saved.
            co_return true;
        };
        flow.onCompleteDesktopApps = [] { return true; };
        // Captures `state_` by value, so the callback still works after this gate is gone.
        flow.onFinish = [state = state_] {
            update(state, [](PopoverState& popover) {
                popover.onboardingPreviewMode.reset();
                popover.isOnboardingPreviewCompletionVisible = true;
            });
        };
        return View(std::move(flow)).id("onboardingPreview");
    }

    View desktopAppsOnboarding(const AuthToken& token) const {
        // The real desktop-app step. Only the apps completion does work; the full-onboarding
        // completion reports false because this mode never saves a full draft.
        auto flow = onboardingFlow(MacAccountOnboardingMode::desktopApps, token);
        flow.onCompleteFullOnboarding = [](MacAccountOnboardingDraft) -> boost::asio::awaitable<bool> {
            co_return false;
        };
        flow.onCompleteDesktopApps =
            [routineStore = root_.inputs.stores.blockingDataStore, focusStore = root_.inputs.stores.focusSessionStore,
             selectionStore = root_.inputs.stores.appBlockingSelectionStore, key = flow.selectionBlocklistID] {
                // Copies the apps chosen under the onboarding selection key into the routine and
                // focus stores. The result of the copy is the completion's result.
                return copyOnboardingAppSelections(key, *routineStore, *focusStore, *selectionStore);
            };
        flow.onFinish = [state = state_] {
            // The completion flag is checked before `needsDesktopAppSelection`, so the "Go to
            // Focus" screen shows even while the step's conditions still hold.
            update(state, [](PopoverState& popover) { popover.isOnboardingCompletionVisible = true; });
        };
        return View(std::move(flow)).id("desktopApps");
    }

    View loadingCard(const AuthToken& token) const {
        // Provisioning runs while the card is on screen: a hidden popover
        // cancels it, and showing the card again runs it again.
        const bool isShown = scenePhase_ == ScenePhase::active;
        // The task is keyed by the token's raw value and whether the popover is active, and a
        // change of key restarts it. For example, when the popover goes inactive the key becomes
        // (token, false), the running provisioning is cancelled and the new task does nothing.
        // Going active again gives (token, true) and provisions again.
        return View(TidewellFocusLoadingCard{"Preparing your setup", "Checking your account and routines."})
            .padding(20)
            .frame(Frame::flexible().withMaxWidth(infinity).withMaxHeight(infinity))
            .task(std::pair{token.rawValue, isShown},
                  [store = root_.inputs.stores.blockingDataStore, token, isShown]() -> boost::asio::awaitable<void> {
                      if (isShown) co_await store->provisionOnboarding(token);
                  })
            .id("loading");
    }

    View webOnboarding() const {
        const auto& services = *root_.services;
        // The address the person must open comes from the build environment and the sign-in URL.
        // The view opens it through `services.openURL`.
        const auto url = webOnboardingURL(resolveBuildEnvironment(services.info),
                                          resolveSignInURL(services.appSelection->environment, services.info));
        return View(MacWebOnboardingRequiredView{url, services.openURL}).id("webOnboarding");
    }

    View detailScreen(const PopoverDetailScreen& screen, const AuthToken& token) const {
        // Builds one view for each alternative of `screen.value`. Each view gets its own id, so
        // changing to another detail kind replaces the view.
        return std::visit(platform::Overloaded{
                              [&](const PopoverDetailScreen::Routine& routine) {
                                  return routineDetailScreen(routine.routine, token);
                              },
                              [&](const PopoverDetailScreen::AppSelection& selection) {
                                  return View(appSelectionScreen(selection.source)).id("appSelection");
                              },
                              [&](const PopoverDetailScreen::DeepWorkSettings&) {
                                  return View(DeepWorkSettingsScreen{root_, state_.binding()}).id("deepWorkSettings");
                              },
                          },
                          screen.value);
    }

    // Editing a routine can push the app-selection screen with this routine as its source. Leaving
    // clears the detail screen, which brings back the tabs. Because the view is keyed by the
    // routine's id, different routines get different view identities.
    View routineDetailScreen(const MacRoutine& routine, const AuthToken& token) const {
        const auto& stores = root_.inputs.stores;
        return View(RoutineDetailScreen{
                        .mode = RoutineDetailMode::edit(routine),
                        .token = token,
                        .snapshot = *stores.blockingDataStore->snapshot,
                        .blockingDataStore = stores.blockingDataStore,
                        .appBlockingSelectionStore = stores.appBlockingSelectionStore,
                        .onSelectApps = showDetailScreen(
                            state_.binding(), PopoverDetailScreen{PopoverDetailScreen::AppSelection{
                                                  AppSelectionSource{AppSelectionSource::Routine{routine}}}}),
                        .onBack = showDetailScreen(state_.binding(), std::nullopt),
                        .mainActor = root_.services->appSelection->mainActor,
                        .isWaitingForConnection = stores.isWaitingForConnection(),
                    })
            // Waiting for the connection, the editor stays usable and may be left.
            .modifier(tidewellLoadingOverlay(
                *stores.blockingDataStore->isPerformingRoutineAction && !stores.isWaitingForConnection(),
                "Updating routine", "Syncing changes to Tidewell."))
            .id("routine " + routine.id);
    }

    // The title, subtitle and blocklists are taken from the snapshot at render time. Going back
    // reads the snapshot and session again when tapped, so `returnFromAppSelection` decides the
    // return screen from data current at that moment.
    AppBlockingAppSelectionScreen appSelectionScreen(const AppSelectionSource& source) const {
        const auto& stores = root_.inputs.stores;
        auto content =
            appSelectionContent(source, *stores.blockingDataStore->snapshot, stores.focusSessionStore->session());
        return AppBlockingAppSelectionScreen{
            .title = std::move(content.title),
            .subtitle = std::move(content.subtitle),
            .blocklists = std::move(content.blocklists),
            .selectionStore = stores.appBlockingSelectionStore,
            .onBack =
                [state = state_, source, routineStore = stores.blockingDataStore,
                 focusStore = stores.focusSessionStore] {
                    const auto screen = returnFromAppSelection(source, *routineStore->snapshot, focusStore->session());
                    update(state, [&](PopoverState& popover) { popover.detailScreen = screen; });
                },
            .services = root_.services->appSelection,
        };
    }

    // Clears both preview fields and any detail screen and selects the settings tab. The next
    // render therefore falls through to the tabs on settings, where the previews were started.
    std::function<void()> returnToSettingsAfterPreview() const {
        return [state = state_] {
            update(state, [](PopoverState& popover) {
                popover.isOnboardingPreviewCompletionVisible = false;
                popover.onboardingPreviewMode.reset();
                popover.selectedTab = PopoverTab::settings;
                popover.detailScreen.reset();
            });
        };
    }

    // Hides the completion screen and opens the focus tab with no detail screen. The real setup
    // state then decides what follows.
    std::function<void()> goToFocusAfterOnboarding() const {
        return [state = state_] {
            update(state, [](PopoverState& popover) {
                popover.isOnboardingCompletionVisible = false;
                popover.selectedTab = PopoverTab::focus;
                popover.detailScreen.reset();
            });
        };
    }

public:
    template <class Change>
    static void update(const State<PopoverState>& state, Change change) {
        // Copy, change, set: every field the change touches is written in one `set`. For example,
        // `onFinish` hides the preview mode and shows its completion in the same render, with no
        // frame in between.
        PopoverState changed = *state;
        change(changed);
        state.set(std::move(changed));
    }

    // One of the popover's flags, such as a sheet's, to read and write in place.
    static Binding<bool> flag(const State<PopoverState>& state, bool PopoverState::*field) {
        // The getter reads the live state on every call. The setter goes through `update`, so the
        // other fields are kept as they are.
        return Binding<bool>{
            [state, field] { return state.get().*field; },
            [state, field](bool value) { update(state, [&](PopoverState& popover) { popover.*field = value; }); }};
    }

private:
    // Not owned; this is the `ContentView` whose `body` built the gate.
    const ContentView& root_;
    State<PopoverState> state_;
    ScenePhase scenePhase_;
};

}  // namespace

// `body` builds a fresh gate on every render, so the screen and size always follow the latest
// store values and state.
View ContentView::body(BuildContext& context) const {
    // Each observed object re-renders `body` when it changes. The gate, `popoverSize` and the
    // sheets read these objects.
    observeObject(context, "authStore", inputs.stores.authStore);
    observeObject(context, "focusSessionStore", inputs.stores.focusSessionStore);
    observeObject(context, "blockingDataStore", inputs.stores.blockingDataStore);
    observeObject(context, "routineBreakStore", inputs.stores.routineBreakStore);
    observeObject(context, "blockingEnforcementStore", inputs.stores.blockingEnforcementStore);
    observeObject(context, "appBlockingSelectionStore", inputs.stores.appBlockingSelectionStore);
    observeObject(context, "appBlockingEnforcementStore", inputs.appBlockingEnforcementStore);
    observeObject(context, "releasePolicyStore", inputs.stores.releasePolicyStore);
    observeObject(context, "launchAtLoginController", inputs.launchAtLoginController);
    observeObject(context, "deploymentConnection", inputs.stores.deploymentConnection);
    // `initialState` only seeds the state the first time the "popover" key is met. Later renders
    // keep the stored value.
    const auto state = context.state(StateKey<PopoverState>{"popover"}, initialState);
    const ScenePhase scenePhase = context.environment().scenePhase;
    // A tick of the focus controls' timeline resizes the popover only when the controls' state changes; the
    // rest of the size reads observed stores, so a tick need not work it out again.
    const PopoverSize size = popoverSize(*state, [&] {
        // Only this part of the size is tied to the clock. Other renders still read it through the
        // closure, but only when the focus tab is the one shown.
        return context.fromClock<double>(
            [this](platform::Clock::TimePoint now) { return focusTabContentHeight(platform::Instant(now)); });
    });

    // The frame is fixed to the computed size. Each animation is keyed by one dimension's value as
    // text, so width and height each animate only when their own value changes.
    return VStack({PopoverGate(*this, state, scenePhase).popoverContent()}, HorizontalAlignment::center, 0)
        .frame(Frame::fixed(size.width, size.height))
        .background(View(tidewellBackground()).ignoresSafeArea())
        .alertStyle(tidewellAlertStyle())
        .modifier(tidewellWindowAccent())
        .animation(Animation::easeInOut(popoverAnimationDuration), fmt::format("width {}", size.width))
        .animation(Animation::easeInOut(popoverAnimationDuration), fmt::format("height {}", size.height))
        .sheet(PopoverGate::flag(state, &PopoverState::isComponentBoardPresented),
               [services = services] {
                   // The sheet's content is built only while `isComponentBoardPresented` is true.
                   return View(TidewellComponentBoardView{services->appSelection->mainActor, services->errorDetails});
               })
        .sheet(PopoverGate::flag(state, &PopoverState::isDeepWorkInfoPresented),
               [] { return View(DeepWorkInfoSheet{}); })
        .sheet<MacRoutineBreakInterventionRequest>(
            Binding<std::optional<MacRoutineBreakInterventionRequest>>{
                [state] { return state->routineBreakIntervention; },
                [state](std::optional<MacRoutineBreakInterventionRequest> request) {
                    // When the sheet is dismissed, its binding writes nullopt here, which clears
                    // the request. The sheet is keyed by the request id's text, so a request with
                    // a new id counts as a different sheet.
                    PopoverGate::update(
                        state, [&](PopoverState& popover) { popover.routineBreakIntervention = std::move(request); });
                }},
            [](const MacRoutineBreakInterventionRequest& request) { return request.id.text(); },
            [breakStore = inputs.stores.routineBreakStore, routineStore = inputs.stores.blockingDataStore,
             focusStore = inputs.stores.focusSessionStore, requestClose = inputs.requestClose, services = services,
             state](const MacRoutineBreakInterventionRequest& request) {
                // The breathing pause counts from `clock.now()`, read when the sheet content is
                // built.
                const auto& clock = services->appSelection->clock;
                return View(MacRoutineBreakBreathingSheet{
                    .routineBreakStore = breakStore,
                    .blockingDataStore = routineStore,
                    .focusSessionStore = focusStore,
                    .routineNames = request.routineNames,
                    .onBreakStarted =
                        [state, requestClose] {
                            // The request is cleared before the popover closes, so reopening the
                            // popover does not bring the breathing sheet back.
                            PopoverGate::update(
                                state, [](PopoverState& popover) { popover.routineBreakIntervention.reset(); });
                            requestClose();
                        },
                    .startedAt = clock.now(),
                    .clock = clock,
                });
            })
        .onChange<ScenePhase>(scenePhase, [state, controller = inputs.launchAtLoginController](
                                              const ScenePhase&, const ScenePhase& phase) {
            // Catches a login item the person changed in the system's settings meanwhile.
            if (phase == ScenePhase::active && state->selectedTab == PopoverTab::settings) controller->refresh();
        });
}

// Any one of blocked domains, blocked applications or an active routine break makes this true.
bool ContentView::isBlockingActive() const {
    return !inputs.stores.blockingEnforcementStore->state().blockedDomains.empty() ||
           !inputs.appBlockingEnforcementStore->state().blockedApps.empty() ||
           inputs.stores.routineBreakStore->isBreakActive();
}

PopoverSize ContentView::popoverSize(const PopoverState& state, const std::function<double()>& focusTabHeight) const {
    // The checks follow the gate's order, so each screen gets its own frame: update notice,
    // sign-in card, setup flows and detail screens, and then the selected tab.
    if (*inputs.stores.releasePolicyStore->updateState == MacUpdateState::required) return {540, 440};
    // The sign-in card scrolls under its close row where it and its failure notice are taller.
    if (!inputs.stores.authStore->token()) return {540, 340};
    // Setup covers any account setup state other than complete, so the loading card and web
    // onboarding also get 560 by 780.
    if (isSetupFlowVisible(state) || state.detailScreen) return {560, 780};
    switch (state.selectedTab) {
        case PopoverTab::focus:
            // The focus tab's height is the content height plus 62, capped at 840. For example, a
            // running focus session gives 720 + 62 = 782, and no loaded session gives 600 + 62 =
            // 662.
            return {560, std::min(focusTabHeight() + 62, 840.0)};
        case PopoverTab::routines:
            return {560, 840};
        case PopoverTab::settings:
            // The open debug panel adds 60 to the settings tab's height.
            return {560, state.isAdminPanelExpanded ? 822.0 : 762.0};
    }
    // Reached only if `selectedTab` holds a value outside the three cases above.
    return {560, 780};
}

double ContentView::focusTabContentHeight(platform::Instant now) const {
    // A store that has not loaded, or has loaded with no session, counts as 600.
    const auto* loaded = std::get_if<FocusSessionStore::State::Loaded>(&inputs.stores.focusSessionStore->state->state);
    if (!loaded || !loaded->value) return 600;
    // The controls state is worked out for `now` so timed sessions move from one case to the next.
    // For example, Start needs 760 and a running focus or break needs 720. Cases not listed fall
    // back to 600.
    return std::visit(platform::Overloaded{
                          [](const FocusSessionControlsState::Start&) { return 760.0; },
                          [](const FocusSessionControlsState::BreakOffered&) { return 480.0; },
                          [](const FocusSessionControlsState::FocusRunning&) { return 720.0; },
                          [](const FocusSessionControlsState::BreakRunning&) { return 720.0; },
                          [](const auto&) { return 600.0; },
                      },
                      FocusSessionControlsState::forSession(loaded->value, now).state);
}

bool ContentView::isSetupFlowVisible(const PopoverState& state) const {
    // True while a completion screen or a preview is up, while account setup is not complete, or
    // while the desktop-app step is still needed.
    return state.isOnboardingCompletionVisible || state.isOnboardingPreviewCompletionVisible ||
           state.onboardingPreviewMode ||
           *inputs.stores.blockingDataStore->accountSetupState != MacAccountSetupState::complete ||
           needsDesktopAppSelection();
}

bool ContentView::needsDesktopAppSelection() const {
    // Before the blocklists load, the targets cannot be known, so this reports no need.
    if (!*inputs.stores.blockingDataStore->hasLoadedBlocklists) return false;
    const auto targets = appSelectionTargetBlocklistIds(*inputs.stores.blockingDataStore->snapshot,
                                                        inputs.stores.focusSessionStore->session());
    // With no target blocklists, there is nothing to choose applications for.
    if (targets.empty()) return false;
    const auto& selections = inputs.stores.appBlockingSelectionStore->selectionsByBlocklistId();
    // True only when no target has a non-empty selection. For example, with targets {a, b} and a
    // selection for a that is empty, the result is true; one app chosen under b makes it false.
    return std::ranges::none_of(targets, [&](const std::string& target) {
        const auto chosen = selections.find(target);
        return chosen != selections.end() && !chosen->second.empty();
    });
}

}  // namespace tidewell::app
