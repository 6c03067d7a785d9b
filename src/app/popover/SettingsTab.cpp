/*
 * Builds the settings tab as a column of cards. It shows an update notice when the release policy
 * is not current, then the general, account, help and session cards, then the admin panel when it
 * is allowed. Static helpers lay out a titled card and its rows. The cards reach stores and
 * services through the root ContentView. Into the popover state binding they write only the admin
 * panel's expansion, and web links leave through the services' openURL.
 */
#include "app/popover/SettingsTab.h"

#include "app/common/LeadingFullWidth.h"
#include "app/common/TidewellCommandCenter.h"
#include "app/popover/DebugPanel.h"
#include "app/popover/UpdateStatusView.h"
#include "app/settings/LaunchAtLoginSettingsControl.h"
#include "design/TidewellDesign.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/DisclosureGroup.h"
#include "platform/ui/KeyboardShortcut.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell::app {

using namespace platform::ui;

namespace {

constexpr std::string_view signOutUnavailable = "Sign out is unavailable while Tidewell is blocking.";

}  // namespace

View SettingsTab::body() const {
    // Any state other than current adds the notice card. An empty View takes its place otherwise.
    const bool hasUpdate = *root.inputs.stores.releasePolicyStore->updateState != MacUpdateState::current;
    return VStack(
        {hasUpdate ? View(UpdateStatusView{root.inputs.stores.releasePolicyStore, root.inputs.stores.updateChecker})
                         .modifier(tidewellCard())
                   : View{},
         generalCard(), accountCard(), helpCard(), sessionCard(), debugCard()},
        HorizontalAlignment::leading, 14);
}

View SettingsTab::settingsSection(std::string title, View content) {
    // The title is marked as a header for accessibility and kept to one line.
    return leadingFullWidth(
               VStack({tidewellStyledText(std::move(title), TidewellTextStyle::cardTitle, tidewellForeground())
                           .lineLimit(1)
                           .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                       std::move(content)},
                      HorizontalAlignment::leading, 12))
        .modifier(tidewellCard());
}

// The label sits in a fixed 72-point column so values line up across rows. The value is selectable
// and wraps to two lines at most. The row aligns on the first text baseline, which keeps a wrapped
// value's first line level with its label.
View SettingsTab::accountValueRow(std::string label, std::string value) {
    return HStack({tidewellStyledText(std::move(label), TidewellTextStyle::caption, tidewellMutedForeground())
                       .frame(Frame::fixed(72, std::nullopt, Alignment::leading())),
                   tidewellStyledText(std::move(value), TidewellTextStyle::caption, tidewellForeground())
                       .textSelection(true)
                       .lineLimit(2),
                   Spacer(0)},
                  VerticalAlignment::firstTextBaseline, 16);
}

// Draws a link-like row only: a symbol in a 20-point column, the title over the detail, and a
// trailing chevron on a rounded popover surface with a one-point border. Callers wrap it in a
// button to make it act.
View SettingsTab::helpLinkRow(std::string systemImage, std::string title, std::string detail) {
    return HStack({Image::system(std::move(systemImage))
                       .foregroundColor(tidewellPrimaryText())
                       .frame(Frame::fixed(20, std::nullopt)),
                   VStack({tidewellStyledText(std::move(title), TidewellTextStyle::caption, tidewellForeground()),
                           tidewellStyledText(std::move(detail), TidewellTextStyle::meta, tidewellMutedForeground())},
                          HorizontalAlignment::leading, 2),
                   Spacer(),
                   Image::system("chevron.right")
                       .font(tidewellMono(TextStyle::caption2, FontWeight::semibold))
                       .foregroundColor(tidewellMutedForeground())},
                  VerticalAlignment::center, 12)
        .padding(10)
        .background(RoundedRectangle(12).fill(tidewellPopover()))
        .overlay(RoundedRectangle(12).stroke(tidewellBorder(), StrokeStyle{.lineWidth = 1}));
}

void SettingsTab::openWebDestination(const TidewellWebDestination& destination) const {
    // Every web link in the tab is opened here, through the services' openURL.
    root.services->openURL(destination.url);
}

View SettingsTab::generalCard() const {
    // The controller's state is read once per build. Changes go back through setEnabled,
    // openSystemSettings and refresh.
    const auto& controller = root.inputs.launchAtLoginController;
    return settingsSection("General",
                           View(LaunchAtLoginSettingsControl{
                                    .state = *controller->state,
                                    .onSetEnabled = [controller](bool enabled) { controller->setEnabled(enabled); },
                                    .onOpenSystemSettings = [controller] { controller->openSystemSettings(); }})
                               // Follows a change made in the system's login-item settings meanwhile.
                               .onAppear([controller] { controller->refresh(); }));
}

View SettingsTab::accountCard() const {
    const AuthUserInfo& user = token.userInfo;
    // The name falls back to the username when name is empty. For example, with no name, a
    // username and no email, one Name row shows the username. With no name, no username and no
    // email, only "Signed in" shows.
    const auto name = user.name ? user.name : user.username;
    const View userSettings =
        HStack({VStack({tidewellStyledText("Update user settings", TidewellTextStyle::caption, tidewellForeground()),
                        tidewellStyledText("Profile and account settings are managed on the website.",
                                           TidewellTextStyle::meta, tidewellMutedForeground())
                            .fixedSize(false, true)},
                       HorizontalAlignment::leading, 3),
                Spacer(8),
                // Its ideal width: a narrow row wraps the texts beside it, never the button's words.
                Button("Open web", "arrow.up.right.square",
                       [tab = *this] { tab.openWebDestination(TidewellWebDestination::userSettings()); })
                    .modifier(tidewellPrimaryButton())
                    .fixedSize(true, false)},
               VerticalAlignment::center, 12);
    return settingsSection(
        "Account", VStack({name ? accountValueRow("Name", *name) : View{},
                           user.email ? accountValueRow("Email", *user.email) : View{},
                           !name && !user.email
                               ? tidewellStyledText("Signed in", TidewellTextStyle::caption, tidewellMutedForeground())
                               : View{},
                           Divider(), userSettings},
                          HorizontalAlignment::leading, 10));
}

View SettingsTab::helpCard() const {
    // destination is captured by reference, so it must outlive the button. That holds for faq()
    // and blog(), which return function-local statics. Each action also holds its own copy of the
    // tab.
    const auto link = [this](std::string symbol, const TidewellWebDestination& destination, std::string detail) {
        return View(Button(helpLinkRow(std::move(symbol), destination.title, std::move(detail)),
                           [tab = *this, &destination] { tab.openWebDestination(destination); }))
            .buttonStyle(plainButtonStyle())
            .help("Open " + destination.title + " in Tidewell");
    };
    return settingsSection(
        "Help", VStack({link("questionmark.circle", TidewellWebDestination::faq(), "Common questions about Tidewell."),
                        link("book.pages", TidewellWebDestination::blog(), "Read Tidewell notes and guides.")},
                       HorizontalAlignment::leading, 8));
}

View SettingsTab::sessionCard() const {
    // Read once for the disabled state, the help tags and the extra line. The sign-out action
    // reads it again when pressed.
    const bool isBlocking = root.isBlockingActive();
    const View signOut = Button("Sign out",
                                [root = root] {
                                    // The control may have been pressed just before blocking started.
                                    if (!root.isBlockingActive()) root.inputs.stores.authStore->signOut();
                                })
                             .disabled(isBlocking)
                             .help(isBlocking ? std::string(signOutUnavailable) : "Sign out");
    // Pressed while blocking, it goes to the quit guard as every other road to quitting does, which refuses
    // with its alert: a control that ignores the press would leave the user without an answer.
    const View quit = Button("Quit Tidewell",
                             [requestQuit = root.inputs.requestQuit] {
                                 // With no quit callback set, the press does nothing.
                                 if (requestQuit) requestQuit();
                             })
                          .keyboardShortcut(KeyboardShortcut{.key = "q", .command = true})
                          .help(isBlocking ? std::string(TidewellCommandCenter::quitUnavailable) : "Quit Tidewell");
    View buttons =
        leadingFullWidth(HStack({signOut, quit}, VerticalAlignment::center, 8)).modifier(tidewellSecondaryButton());
    // When not blocking, the card holds just the two buttons. When blocking, the reason is added
    // as a line beneath them.
    if (!isBlocking) return settingsSection("Session", std::move(buttons));
    // A greyed-out control says why where the pointer need not find its help tag.
    return settingsSection(
        "Session", VStack({std::move(buttons), tidewellStyledText(std::string(TidewellCommandCenter::quitUnavailable),
                                                                  TidewellTextStyle::meta, tidewellMutedForeground())},
                          HorizontalAlignment::leading, 8));
}

View SettingsTab::debugCard() const {
    const auto& services = *root.services;
    // The configuration is resolved from the process environment and the Info dictionary. If
    // shouldShowAdminPanel rejects it for this token, the card becomes an empty View.
    const auto configuration = DebugPanelConfiguration::resolve(services.appSelection->environment, services.info);
    if (!shouldShowAdminPanel(&token, configuration)) return View{};
    // Expansion is kept in the popover state, not in this value-type tab, so it outlives a
    // rebuild. The setter copies the whole state and writes it back so the other fields are kept.
    const Binding<bool> isExpanded{[state = state] { return state.get().isAdminPanelExpanded; },
                                   [state = state](bool expanded) {
                                       PopoverState changed = state.get();
                                       changed.isAdminPanelExpanded = expanded;
                                       state.set(std::move(changed));
                                   }};
    return leadingFullWidth(
               DisclosureGroup(tidewellStyledText("Admin panel", TidewellTextStyle::cardTitle, Color::secondary()),
                               isExpanded,
                               VStack({DebugPanel{token, root, state, configuration}}, HorizontalAlignment::leading, 8)
                                   .padding(EdgeInsets{6, 0, 0, 0})))
        .modifier(tidewellCard());
}

}  // namespace tidewell::app
