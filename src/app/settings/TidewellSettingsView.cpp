/*
 * Builds the Settings form from five sections over the command center and the launch-at-login
 * controller. Both are observed on the build context at the start of body. Every action captures
 * copies of the shared pointers rather than the view. The login item is read again when the form
 * appears and each time the scene becomes active.
 */
#include "app/settings/TidewellSettingsView.h"

#include "app/common/AppEnvironment.h"
#include "app/common/CommandCenterFacts.h"
#include "app/settings/LaunchAtLoginSettingsControl.h"
#include "design/TidewellDesign.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Form.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <fmt/format.h>

namespace tidewell::app {

using namespace platform::ui;

namespace {

// Width of the form's fixed frame and the padding around it.
constexpr double formWidth = 440;
constexpr double scenePadding = 20;

// Small secondary-coloured text placed under a section's controls.
View formCaption(std::string text) {
    return Text(std::move(text)).font(Font::system(TextStyle::caption)).foregroundColor(Color::secondary());
}

// Buttons in a form's rows sit at the leading edge, like its labels.
View leadingButton(std::string title, std::function<void()> action) {
    return Button(std::move(title), std::move(action))
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
}

// The label sits at the leading edge and the spacer pushes the value to the trailing edge.
View labeledRow(std::string label, View value) {
    return HStack({Text(std::move(label)), Spacer(), std::move(value)});
}

}  // namespace

View TidewellSettingsView::body(BuildContext& context) const {
    observeCommandCenterFacts(context, commandCenter);
    observeObject(context, "launchAtLoginController", launchAtLoginController);
    // The closures below hold their own references, so they stay valid after this body's value is
    // gone.
    const auto center = commandCenter;
    const auto launchAtLogin = launchAtLoginController;
    // Both are read once per build and choose which caption texts appear further down.
    const bool signedIn = *center->isSignedIn;
    const bool blocking = *center->isBlockingActive;

    // Version is shown as v<short version> (<build number>) from the info dictionary. The login
    // control gets the controller's current state and sends both of its callbacks back to the
    // controller.
    const View general =
        Section("General",
                {
                    labeledRow("Version",
                               Text(fmt::format("v{} ({})", bundleShortVersionString(info), bundleBuildVersion(info)))
                                   .monospacedDigit()
                                   .textSelection(true)),
                    labeledRow("Menu Bar", Button("Show Tidewell", [center] { center->showTidewell(); })),
                    LaunchAtLoginSettingsControl{*launchAtLogin->state,
                                                 [launchAtLogin](bool enabled) { launchAtLogin->setEnabled(enabled); },
                                                 [launchAtLogin] { launchAtLogin->openSystemSettings(); }},
                });
    // Advance is enabled only when the command center allows it; the caption's text depends only
    // on whether the user is signed in.
    const View focus =
        Section("Focus", {
                             leadingButton("Advance Focus Timer", [center] { center->advanceTimer(); })
                                 .disabled(!center->canAdvanceTimer()),
                             formCaption(signedIn ? "Uses the current timer state."
                                                  : "Sign in from the menu bar before using timer commands."),
                         });
    // The check button is never disabled here; the caption states that this build cannot fetch or
    // install updates itself.
    const View updates =
        Section("Updates", {
                               leadingButton("Check for Updates", [center] { center->checkForUpdates(); }),
                               formCaption(std::string(updatesCaption)),
                           });
    // canClearLocalAppBlockingData governs the clear button, and the caption explains the wait
    // while a block is active.
    const View localAppBlocking = Section(
        "Local App Blocking",
        {
            labeledRow("Selected Apps", Text(std::to_string(*center->selectedAppCount)).monospacedDigit()),
            leadingButton("Clear Local App Blocking Data", [center] { center->clearLocalAppBlockingData(); })
                .modifier(tidewellDestructiveButton())
                .disabled(!center->canClearLocalAppBlockingData()),
            formCaption(blocking
                            ? "Local app blocking data can be cleared after the active block ends."
                            : "Clears local app selections stored on this Mac. Website routines stay in Tidewell."),
        });
    // Kept as a vector so the blocking note can be appended after the buttons.
    std::vector<View> supportRows{
        leadingButton("Report Issue", [center] { center->reportIssue(); }),
        leadingButton("Quit Tidewell", [center] { center->quit(); }).disabled(!center->canQuit()),
    };
    // The note is added only while blocking is active, below the Quit button.
    if (blocking) supportRows.push_back(formCaption("Quit is unavailable while Tidewell is actively blocking."));
    const View support = Section("Support", std::move(supportRows));

    // The design's buttons and accent, as in the popover, rather than the platform's bezels.
    return Form({general, focus, updates, localAppBlocking, support})
        .modifier(tidewellSecondaryButton())
        .tint(tidewellPrimary())
        .modifier(tidewellWindowAccent())
        .frame(Frame::fixed(formWidth, std::nullopt))
        .padding(scenePadding)
        .onAppear([launchAtLogin] { launchAtLogin->refresh(); })
        .onChange(context.environment().scenePhase, std::function<void(const ScenePhase&, const ScenePhase&)>(
                                                        [launchAtLogin](const ScenePhase&, const ScenePhase& phase) {
                                                            // Refreshing on each move to active means a login
                                                            // item changed elsewhere shows as soon as the user
                                                            // comes back.
                                                            if (phase == ScenePhase::active) launchAtLogin->refresh();
                                                        }));
}

}  // namespace tidewell::app
