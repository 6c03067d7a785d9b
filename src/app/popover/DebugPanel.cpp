/*
 * Builds the settings tab's developer panel and the helpers around it.
 * `DebugPanelConfiguration::resolve` reads the build environment, the URLs and the developer
 * e-mail once; `shouldShowAdminPanel` uses them to decide who sees the panel. The panel's buttons
 * write to the popover state through its binding: a chosen onboarding preview mode, which
 * `PopoverGate` turns into the preview flow, or the component board flag, which opens its sheet.
 * Menu-bar preview buttons ask the focus session store for a timed preview instead.
 * `diagnosticURLText` strips any password from an address before redacting it for display.
 */
#include "app/popover/DebugPanel.h"

#include "account/Configuration.h"
#include "app/common/LeadingFullWidth.h"
#include "app/common/LocalDevelopmentEnvironment.h"
#include "design/IssueReport.h"
#include "design/TidewellDesign.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include <chrono>

namespace tidewell::app {

using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

// How long each menu-bar preview lasts. The panel's "5 seconds" note describes this value.
constexpr auto menuBarPreviewDuration = 5s;

// Secondary-colour text in one of the design's text styles, used for the panel's headings and
// notes.
View secondaryText(std::string text, TidewellTextStyle style) {
    return tidewellStyledText(std::move(text), style, Color::secondary());
}

}  // namespace

DebugPanelConfiguration DebugPanelConfiguration::resolve(const platform::ProcessEnvironment& environment,
                                                         const platform::InfoDictionary& info) {
    auto email = infoPlistString(developerAccountEmailInfoKey, info);
    // Lower-cased here once, so `shouldShowAdminPanel` only has to fold the token's side.
    if (email) email = platform::lowercased(*email);
    return {.buildEnvironment = resolveBuildEnvironment(info),
            .signInURL = resolveSignInURL(environment, info),
            .deploymentURL = resolveBackendDeploymentURL(environment, info),
            .developerAccountEmail = std::move(email)};
}

bool shouldShowAdminPanel(const AuthToken* token, const DebugPanelConfiguration& configuration) {
    // Local development builds show the panel even when signed out.
    if (isLocalDevelopmentEnvironment(configuration.buildEnvironment, configuration.signInURL)) return true;
    if (!token || !token->userInfo.email || !configuration.developerAccountEmail) return false;
    // The token's e-mail is trimmed and lower-cased, then must equal the configured e-mail
    // exactly.
    return platform::lowercased(platform::trimmingWhitespaceAndNewlines(*token->userInfo.email)) ==
           *configuration.developerAccountEmail;
}

std::string tokenExpiryDescription(const AuthToken& token, const platform::LocalizedDateFormat& format) {
    // A token with no expiry gives fixed text in place of a date.
    if (!token.expiresAt) return "Token expiry unavailable";
    return "Token expires " + format.abbreviatedDateShortTime(*token.expiresAt);
}

std::string diagnosticURLText(const platform::URL& url) {
    const auto& text = url.absoluteString();
    auto parsed = boost::urls::parse_uri_reference(text);
    // Text that does not parse as a URI reference, or has no password, is redacted as it stands.
    if (!parsed || !parsed->has_password()) return redactSensitiveText(text);
    boost::urls::url withoutPassword(*parsed);
    // Only the password is removed; the user name stays before redaction.
    withoutPassword.remove_password();
    return redactSensitiveText(withoutPassword.buffer());
}

// A small label above a selectable value of up to three lines.
View DebugPanel::diagnosticRow(std::string label, std::string value) {
    return VStack({secondaryText(std::move(label), TidewellTextStyle::meta),
                   tidewellStyledText(std::move(value), TidewellTextStyle::caption, Color::primary())
                       .textSelection(true)
                       .lineLimit(3)},
                  HorizontalAlignment::leading, 2);
}

View DebugPanel::body() const {
    // Copy, change, set: the same pattern as `PopoverGate::update`, but through the panel's
    // binding. Each button gets its own closure that changes one field.
    const auto setState = [state = state](auto change) {
        return [state, change] {
            PopoverState changed = state.get();
            change(changed);
            state.set(std::move(changed));
        };
    };
    // Each preview starts from the clock's current time and lasts `menuBarPreviewDuration`. The
    // preview kind is bound in when the button is built.
    const auto preview = [store = root.inputs.stores.focusSessionStore,
                          services = root.services](FocusSessionPreviewKind kind) {
        return [store, services, kind] {
            store->showPreview(kind, menuBarPreviewDuration, services->appSelection->clock.now());
        };
    };
    const auto secondaryButton = [](View button) { return button.modifier(tidewellSecondaryButton()); };

    const View onboardingPreviews = leadingFullWidth(VStack(
        {secondaryText("Onboarding previews", TidewellTextStyle::cardTitle)
             .accessibilityAddTraits({AccessibilityTrait::isHeader}),
         secondaryText("Review these flows without changing this account's setup.", TidewellTextStyle::meta),
         HStack({secondaryButton(Button("Full desktop onboarding", "rectangle.stack.badge.play",
                                        setState([](PopoverState& popover) {
                                            popover.onboardingPreviewMode = MacAccountOnboardingMode::full;
                                        }))),
                 secondaryButton(Button("Desktop app setup", "macbook.and.iphone", setState([](PopoverState& popover) {
                                            popover.onboardingPreviewMode = MacAccountOnboardingMode::desktopApps;
                                        })))})},
        HorizontalAlignment::leading, 8));

    // Signed out, `user` is null and the rows for the user ID and the token expiry become empty
    // views.
    const AuthUserInfo* user = token ? &token->userInfo : nullptr;
    const View diagnostics = leadingFullWidth(VStack(
        {secondaryText("Diagnostics", TidewellTextStyle::cardTitle)
             .accessibilityAddTraits({AccessibilityTrait::isHeader}),
         diagnosticRow("Build", configuration.buildEnvironment),
         diagnosticRow("Auth URL", diagnosticURLText(root.inputs.stores.authStore->signInURL())),
         diagnosticRow("Convex URL", diagnosticURLText(configuration.deploymentURL)), Divider(),
         secondaryButton(Button("Open component board", "rectangle.grid.2x2",
                                setState([](PopoverState& popover) { popover.isComponentBoardPresented = true; }))
                             .help("Preview Tidewell macOS UI components")),
         Divider(),
         secondaryText("Menu bar preview", TidewellTextStyle::cardTitle)
             .accessibilityAddTraits({AccessibilityTrait::isHeader}),
         leadingFullWidth(HStack(
             {secondaryButton(
                  Button("Focus", preview(FocusSessionPreviewKind::focus)).accessibilityLabel("Preview Focus")),
              secondaryButton(
                  Button("Break", preview(FocusSessionPreviewKind::breakSession)).accessibilityLabel("Preview Break")),
              secondaryButton(
                  Button("Idle", preview(FocusSessionPreviewKind::idle)).accessibilityLabel("Preview Idle"))})),
         secondaryButton(Button("Test break takeover",
                                [requestPreview = root.inputs.requestBreakTakeoverPreview] {
                                    // The takeover preview request may be empty, so it is called
                                    // only when set.
                                    if (requestPreview) requestPreview();
                                }))
             .help("Run the five-second fade and ten-second break countdown on each display"),
         secondaryText("Shows each state for 5 seconds, then returns to live Convex data.", TidewellTextStyle::meta),
         user && user->subject ? diagnosticRow("User ID", *user->subject) : View{},
         token ? secondaryText(tokenExpiryDescription(*token), TidewellTextStyle::caption) : View{}},
        HorizontalAlignment::leading, 8));

    // The onboarding previews come before the diagnostics, with a divider between them.
    return VStack(
        {secondaryText("Shown only in local builds and to the configured developer account.", TidewellTextStyle::meta),
         onboardingPreviews, Divider(), diagnostics},
        HorizontalAlignment::leading, 8);
}

}  // namespace tidewell::app
