#include "app/shell/MenuBarController.h"

#include "app/common/AppEnvironment.h"
#include "app/shell/UnsentChanges.h"
#include "design/IssueReport.h"
#include "platform/async/MainActorAssertion.h"

namespace tidewell::app {

std::shared_ptr<MenuBarController> MenuBarController::create(AppStores stores, Parts parts,
                                                             TidewellCommandCenter& commandCenter,
                                                             platform::MainActor& mainActor, platform::Clock& clock) {
    const PopoverContentFactory makeContent = parts.makePopoverContent;
    auto screens = std::move(parts.screens);
    std::shared_ptr<MenuBarController> controller(
        new MenuBarController(std::move(stores), std::move(parts), commandCenter, mainActor, clock));
    controller->breakTakeoverController_ =
        BreakTakeoverController::create(mainActor, clock, std::move(screens), controller->skipBreakAction());
    controller->configurePopover(makeContent);
    controller->wireCommandCenter();
    controller->refuseSignInChangesWhileBlocking();
    controller->observeStores();
    controller->registerHotKey();
    controller->startTimer();
    // Start-up's run stands for a tick of its own, as a page's timelines start with a frame at once.
    controller->tick(controller->now());
    return controller;
}

MenuBarController::MenuBarController(AppStores stores, Parts parts, TidewellCommandCenter& commandCenter,
                                     platform::MainActor& mainActor, platform::Clock& clock)
    : stores_(std::move(stores)),
      statusItemPresenter_(std::move(parts.statusItem), refreshInterval),
      popover_(std::move(parts.popover)),
      launchAtLoginController_(std::move(parts.launchAtLoginController)),
      enforcement_(stores_, std::move(parts.websiteBlockingController), std::move(parts.appBlockingController),
                   std::move(parts.enforcementSnapshotFile)),
      alertPresenter_(std::move(parts.alertPresenter)),
      terminateApplication_(std::move(parts.terminateApplication)),
      logger_(std::move(parts.logger)),
      reportIssue_(std::move(parts.reportIssue)),
      hotKeyCenter_(std::move(parts.hotKeyCenter)),
      commandCenter_(commandCenter),
      mainActor_(mainActor),
      clock_(clock) {
    if (parts.registerFonts) parts.registerFonts();
}

BreakTakeoverController::SkipBreak MenuBarController::skipBreakAction() const {
    return [weakAuth = std::weak_ptr(stores_.authStore),
            weakFocus = std::weak_ptr(stores_.focusSessionStore)]() -> boost::asio::awaitable<bool> {
        const auto authStore = weakAuth.lock();
        if (!authStore || !authStore->token()) co_return false;
        const AuthToken token = *authStore->token();
        const auto focusSessionStore = weakFocus.lock();
        if (!focusSessionStore) co_return false;
        co_return co_await focusSessionStore->returnToFocusMode(token);
    };
}

void MenuBarController::configurePopover(const PopoverContentFactory& makeContent) {
    if (makeContent) {
        popover_->setContent(makeContent(PopoverContentInputs{
            .stores = stores_,
            .appBlockingEnforcementStore = enforcement_.appBlockingEnforcementStore(),
            .launchAtLoginController = launchAtLoginController_,
            .requestClose = weakly(&MenuBarController::closePopover),
            .requestQuit = weakly(&MenuBarController::quitIfAllowed),
            .requestBreakTakeoverPreview = weakly(&MenuBarController::previewBreakTakeover),
        }));
    }
    if (!statusItemPresenter_.statusItem()->hasButton()) return;
    statusItemPresenter_.statusItem()->setAction(weakly(&MenuBarController::togglePopover));
}

std::function<void()> MenuBarController::weakly(void (MenuBarController::*action)()) {
    return [weakSelf = weak_from_this(), action] {
        if (const auto self = weakSelf.lock()) ((*self).*action)();
    };
}

void MenuBarController::wireCommandCenter() {
    commandCenter_.showTidewellHandler = weakly(&MenuBarController::showPopover);
    commandCenter_.advanceTimerHandler = [weakSelf = weak_from_this(), weakAuth = std::weak_ptr(stores_.authStore)] {
        if (const auto self = weakSelf.lock()) self->advanceFocusTimer(weakAuth.lock());
    };
    commandCenter_.checkForUpdatesHandler = [weakChecker = std::weak_ptr(stores_.updateChecker)] {
        if (const auto checker = weakChecker.lock()) checker->checkForUpdates();
    };
    commandCenter_.reportIssueHandler = reportIssue_;
    commandCenter_.clearLocalAppBlockingDataHandler = weakly(&MenuBarController::clearLocalAppBlockingData);
    commandCenter_.quitHandler = weakly(&MenuBarController::quitIfAllowed);
}

void MenuBarController::refuseSignInChangesWhileBlocking() {
    // Another account's sign-in would end blocking as surely as signing out,
    // which is refused while anything blocks. The store asks again when the
    // keychain has answered, so the guard sees what blocks by then.
    const auto refuseWhileBlocking = [weakSelf = weak_from_this()](std::string_view unavailable) {
        return [weakSelf, unavailable] {
            const auto self = weakSelf.lock();
            if (!self) return false;
            self->refresh(self->now());
            if (!self->quitState().isBlocking()) return false;
            self->presentAlert(platform::Alert{
                .style = platform::Alert::Style::informational,
                .messageText = "Tidewell is protecting an active boundary",
                .informativeText = std::string(unavailable) +
                                   " is unavailable until the active focus session, routine, or routine break ends.",
                .buttonTitles = {"OK"},
            });
            return true;
        };
    };
    stores_.authStore->refuseAccountSwitch =
        [weakSelf = weak_from_this(),
         refuse = refuseWhileBlocking("Signing in to another account")](const std::optional<std::string>& subject) {
            const auto self = weakSelf.lock();
            if (!self) return false;
            // Before anyone has signed in or out since the start, what blocks is
            // what the last account kept: that account may sign in again, another
            // may not lift it.
            const EnforcementSnapshot* kept = self->enforcement_.kept();
            if (!self->stores_.authStore->hasSignedInOrOutSinceStart() && kept && kept->subject == subject)
                return false;
            return refuse();
        };
    stores_.authStore->refuseSignOut = refuseWhileBlocking("Signing out");
    stores_.authStore->tokenNotKept = [weakSelf = weak_from_this()](std::string_view reason) {
        if (const auto self = weakSelf.lock())
            self->presentAlert(platform::Alert{
                .style = platform::Alert::Style::informational,
                .messageText = "Tidewell will forget this sign-in when it quits",
                .informativeText = std::string(reason),
                .buttonTitles = {"OK"},
            });
    };
}

void MenuBarController::presentAlert(const platform::Alert& alert) {
    if (alertPresenter_) alertPresenter_->present(alert);
}

void MenuBarController::later(std::function<void(MenuBarController&)> action) {
    mainActor_.post([weakSelf = weak_from_this(), action = std::move(action)] {
        if (const auto self = weakSelf.lock()) action(*self);
    });
}

void MenuBarController::observeStores() {
    const auto refreshLater = [this](const auto&) { later([](MenuBarController& self) { self.refresh(self.now()); }); };
    // Each notice starts a task of its own, so the refresh sees the changed values.
    cancellables_.push_back(stores_.focusSessionStore->objectWillChange().sink(refreshLater));
    cancellables_.push_back(
        stores_.blockingDataStore->snapshot.publisher().sink([this, refreshLater](const auto& value) {
            enforcement_.routinesChanged();
            refreshLater(value);
        }));
    cancellables_.push_back(stores_.routineBreakStore->objectWillChange().sink(refreshLater));
    cancellables_.push_back(stores_.appBlockingSelectionStore->selectionsByBlocklistIdPublisher().sink(
        [this, refreshLater](const auto& value) {
            enforcement_.selectionsChanged();
            refreshLater(value);
        }));
    cancellables_.push_back(stores_.authStore->statePublisher().sink([this](const AuthStore::State& state) {
        later([state](MenuBarController& self) {
            // A state replaced before its task ran is no news, and its reaction could undo the newer one's: a
            // start's signed-out state overtaken by the token read meanwhile must not count as a sign-out.
            if (self.stores_.authStore->state() != state) return;
            self.handleAuthStateChange(state);
        });
    }));
    const auto noticeTokenRefusalLater = [this](const auto&) {
        later([](MenuBarController& self) { self.noticeTokenRefusal(); });
    };
    cancellables_.push_back(stores_.focusSessionStore->state.publisher().sink(noticeTokenRefusalLater));
    cancellables_.push_back(stores_.blockingDataStore->isTokenRefused.publisher().sink(noticeTokenRefusalLater));
    if (!enforcement_.keepsSnapshots()) return;
    const auto keepLater = [this](const auto&) {
        later([](MenuBarController& self) { self.enforcement_.keepSnapshot(); });
    };
    cancellables_.push_back(stores_.focusSessionStore->state.publisher().sink(keepLater));
    cancellables_.push_back(stores_.blockingDataStore->snapshot.publisher().sink(keepLater));
}

void MenuBarController::startTimer() {
    // On the clock's whole seconds, and run at once rather than in a task of
    // its own: a page's timeline that ticks at the same second then renders
    // after this refresh, so the strip and the dial show the same second.
    timer_ = platform::RepeatingTimer::startAligned<MenuBarController>(
        clock_, refreshInterval, shared_from_this(),
        [](MenuBarController& self, platform::Clock::TimePoint instant) { self.tick(platform::Instant(instant)); });
}

void MenuBarController::tick(platform::Instant instant) {
    statusItemPresenter_.tick(instant);
    refresh(instant);
}

void MenuBarController::handleAuthStateChange(const AuthStore::State& state) {
    platform::assertOnMainActor();
    if (const auto* signedIn = std::get_if<AuthStore::State::SignedIn>(&state.value)) {
        enforcement_.endHold();
        stores_.focusSessionStore->observe(signedIn->token, false);
        auto& routineStore = *stores_.blockingDataStore;
        if (routineStore.observedTokenRawValue() != signedIn->token.rawValue ||
            routineStore.openObservationCount() == 0)
            routineStore.start(signedIn->token, true);
        return;
    }
    const bool signedOut = std::holds_alternative<AuthStore::State::SignedOut>(state.value);
    // Signed out only because the keyring has not given a stored token (yet):
    // no sign-out, so enforcement goes on from what was kept, as in a start
    // without the deployment, until that account signs in again or out.
    const AuthStore& authStore = *stores_.authStore;
    if (signedOut && !authStore.hasSignedInOrOutSinceStart() && (authStore.isRestoring() || enforcement_.kept()))
        return;
    // A failed sign-in (the keychain, a refused token) lifts no running block:
    // the error shows, and the signed-out reaction waits until nothing blocks.
    if (!signedOut && (enforcement_.isHeld() || quitState().isBlocking())) {
        enforcement_.hold();
        return;
    }
    endSignedInSession(signedOut);
}

void MenuBarController::endSignedInSession(bool signedOut) {
    enforcement_.endHold();
    breakTakeoverController_->dismiss();
    stores_.routineBreakStore->endBreak();
    stores_.focusSessionStore->stopObserving();
    stores_.blockingDataStore->reset();
    enforcement_.release(signedOut);
}

void MenuBarController::noticeTokenRefusal() {
    const AuthToken* token = stores_.authStore->token();
    if (!token) return;
    const auto* failed = std::get_if<FocusSessionStore::State::Error>(&stores_.focusSessionStore->state->state);
    // Either store may hear the refusal first, or alone (a token that expired since the other's connection opened).
    const auto& routines = *stores_.blockingDataStore;
    const bool routinesRefused = *routines.isTokenRefused && routines.observedTokenRawValue() == token->rawValue;
    if ((failed && failed->tokenRefused) || routinesRefused) stores_.authStore->tokenRefused(*token);
}

void MenuBarController::refresh(platform::Instant now) {
    platform::assertOnMainActor();
    const BlockingEnforcement::Inputs inputs = enforcement_.inputs();
    stores_.routineBreakStore->reconcile(inputs.session, now);

    if (!breakTakeoverController_->isPreviewing) {
        if (shouldShowBreakTakeover(inputs.session, now))
            breakTakeoverController_->present(*inputs.session);
        else
            breakTakeoverController_->dismiss();
    }

    enforcement_.enforce(inputs, now);
    commandCenter_.update(stores_.authStore->token() != nullptr, quitState().isBlocking(),
                          enforcement_.selectedAppCount());
    statusItemPresenter_.show(stores_.focusSessionStore->session(), now);
    // What a failed sign-in left running ends with the block it kept.
    if (enforcement_.isHeld() && !quitState().isBlocking()) endSignedInSession(false);
}

void MenuBarController::togglePopover() {
    if (popover_->isShown())
        popover_->close();
    else
        showPopover();
}

void MenuBarController::showPopover() {
    if (!statusItemPresenter_.statusItem()->hasButton()) return;
    popover_->show();
}

void MenuBarController::closePopover() {
    popover_->close();
}

BlockingQuitState MenuBarController::quitState() const {
    return enforcement_.quitState();
}

const BlockingTerminationGuard& MenuBarController::terminationGuard() {
    if (!terminationGuard_) {
        const std::weak_ptr<MenuBarController> weakSelf = weak_from_this();
        terminationGuard_.emplace(
            [weakSelf] {
                const auto self = weakSelf.lock();
                return self ? self->quitState() : BlockingQuitState{};
            },
            [alert = weakly(&MenuBarController::presentBlockedQuitAlert)](const BlockingQuitState&) { alert(); });
    }
    return *terminationGuard_;
}

void MenuBarController::presentBlockedQuitAlert() {
    presentAlert(BlockingTerminationGuard::blockedQuitAlert());
}

void MenuBarController::quitIfAllowed() {
    if (!terminationGuard().shouldAllowTermination()) return;
    const UnsentChanges unsent = UnsentChanges::of(stores_);
    if (unsent.empty() || !alertPresenter_) {
        if (terminateApplication_) terminateApplication_();
        return;
    }
    // A change only this run holds is not dropped without asking. The answer asks the guard again, as any quit does.
    alertPresenter_->present(unsent.quitAlert(), [weakSelf = weak_from_this()](std::size_t button) {
        const auto self = weakSelf.lock();
        if (self && button == UnsentChanges::quitAnywayButton && self->terminateApplication_)
            self->terminateApplication_();
    });
}

void MenuBarController::reportUnsentChangesAtQuit() const {
    if (const UnsentChanges unsent = UnsentChanges::of(stores_); !unsent.empty())
        logger_.error("Quitting with changes not sent to the server, which are lost: {}",
                      platform::Public{unsent.names()});
}

void MenuBarController::clearLocalAppBlockingData() {
    if (quitState().isBlocking()) return;
    // A failed save is logged by the store; what the user asked to forget stays forgotten here.
    (void)stores_.appBlockingSelectionStore->discardAll();
    refresh(now());
}

void MenuBarController::previewBreakTakeover() {
    const platform::Instant start = now();
    const FocusSession preview{
        .id = "break-takeover-preview",
        .state = FocusSessionState::breakSession,
        .periodStartTime = start,
        .periodEndTime = start + previewBreakLength,
        .blockingEnabled = std::nullopt,
        .timerMode = std::nullopt,
        .blocklistIds = {},
    };
    breakTakeoverController_->isPreviewing = true;
    breakTakeoverController_->present(preview);
    // Refreshes leave a preview alone, so its end has to be kept here; a
    // newer preview replaces this one's end with its own.
    previewEnd_ = clock_.schedule(previewBreakLength, [weakSelf = weak_from_this(), preview] {
        const auto self = weakSelf.lock();
        if (!self) return;
        auto& takeover = *self->breakTakeoverController_;
        if (!takeover.isPreviewing || takeover.presentedSession() != preview) return;
        takeover.dismiss();
        // A real break running meanwhile takes the screens back at once.
        self->refresh(self->now());
    });
}

void MenuBarController::reportIssue(const platform::URL& signInURL, const platform::InfoDictionary& info,
                                    const std::function<void(const platform::URL&)>& openURL,
                                    const platform::Logger& logger) {
    const std::string description =
        "Version v" + bundleShortVersionString(info) + " (" + bundleBuildVersion(info) + ")";
    openIssueReport(reportIssueURL(signInURL, "Tidewell for Mac issue", description), openURL, logger);
}

namespace {

boost::asio::awaitable<void> advance(std::shared_ptr<FocusSessionStore> store, AuthToken token,
                                     const platform::Clock& clock) {
    // Its failures are the store's to report.
    (void)co_await store->advance(std::move(token), platform::Instant(clock.now()));
}

}  // namespace

void MenuBarController::registerHotKey() {
    if (!hotKeyCenter_) return;
    auto hotKey = std::make_shared<GlobalHotKeyController>(
        advanceTimerShortcut(),
        [weakSelf = weak_from_this(), weakAuth = std::weak_ptr(stores_.authStore)] {
            if (const auto self = weakSelf.lock()) self->advanceFocusTimer(weakAuth.lock());
        },
        *hotKeyCenter_, mainActor_);
    // Refused (always, on Linux desktops): the app has no hot key, and says nothing.
    if (hotKey->registerHotKey()) advanceTimerHotKeyController_ = std::move(hotKey);
}

void MenuBarController::advanceFocusTimer(const std::shared_ptr<AuthStore>& authStore) {
    if (!authStore || !authStore->token()) return;
    mainActor_.spawn(advance(stores_.focusSessionStore, *authStore->token(), clock_));
}

}  // namespace tidewell::app
