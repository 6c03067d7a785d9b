#include "app/shell/MenuBarWindow.h"

#include "platform/appkit/ApplicationNotices.h"
#include "platform/async/MainActorAssertion.h"

#include "app/shell/TidewellCommands.h"
#include "design/TidewellAlertStyle.h"
#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "platform/appkit/ApplicationNotices.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stack.h"
#include "platform/ui/SymbolImage.h"
#include "platform/ui/Text.h"

#include <fmt/format.h>

namespace tidewell::app {

using namespace platform::ui;

namespace {

// The widest the popover frames itself; the panel takes the popover's own size.
constexpr double popoverWidth = 560;
constexpr double popoverHeight = 560;
constexpr double margin = 10;
constexpr double pageWidth = popoverWidth + 2 * margin;
constexpr double stripHeight = 32;

// The platform's usual shortcut for an application's settings.
const KeyboardShortcut settingsShortcut{.key = ",", .command = true};

// The system's green in each appearance, the light one deepened: the system's own light green reads at only
// 2.1:1 on the strip, where a time needs 4.5:1.
const Color& systemGreen() {
    static const Color green = Color::dynamic("systemGreen", [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? Rgba{0.188, 0.82, 0.345, 1} : Rgba{0.114, 0.478, 0.2, 1};
    });
    return green;
}

// Kept in the page while closed, so its shortcuts and its views' state stay,
// but neither seen nor read out; clipped to nothing, it cannot be clicked.
View shownOnlyWhen(bool shown, View view) {
    if (shown) return view;
    return view.frame(Frame::fixed(std::nullopt, 0)).clipShape(Rectangle()).opacity(0).accessibilityHidden(true);
}

const Frame& fillingFrame() {
    static const Frame frame = Frame::flexible().withMaxWidth(infinity).withMaxHeight(infinity);
    return frame;
}

// A clear button over the whole page below the layers above it: a click on it closes what is open. It is
// no control of its own, so neither the keyboard nor assistive technology meets it; Escape does the same.
View pageCover(std::function<void()> close, std::string identifier) {
    return Button(View(Color::clear()).frame(fillingFrame()), std::move(close))
        .buttonStyle(plainButtonStyle())
        .accessibilityHidden(true)
        .identifier(std::move(identifier));
}

View statusButtonLabel(const StatusItemAppearance& appearance) {
    if (appearance.title) {
        const bool green = appearance.title->color == StatusItemTitleColor::systemGreen;
        return Text(appearance.title->text)
            .font(Font::system(13))
            .monospacedDigit()
            .foregroundColor(green ? systemGreen() : Color::primary());
    }
    // Linux has no asset catalogue: the symbol stands for the asset.
    if (appearance.image && hasSymbolImage(appearance.image->fallbackSymbol))
        return Image::system(appearance.image->fallbackSymbol)
            .frame(Frame::fixed(appearance.image->size, appearance.image->size))
            .accessibilityLabel(appearance.image->accessibilityDescription);
    return View{};
}

struct MenuBarPage {
    std::shared_ptr<MenuBarWindow> window;
    std::shared_ptr<TidewellCommandCenter> commandCenter;

    View body(BuildContext& context) const {
        observeObject(context, "window", window);
        const auto weakWindow = std::weak_ptr(window);
        const auto withWindow = [weakWindow](void (MenuBarWindow::*action)()) {
            return [weakWindow, action] {
                if (const auto shown = weakWindow.lock()) ((*shown).*action)();
            };
        };
        const bool popoverShown = *window->isPopoverShown;
        const bool menuOpen = *window->isMenuOpen;
        const StatusItemAppearance& appearance = *window->appearance;

        const View menuButton = Button("Tidewell", withWindow(&MenuBarWindow::toggleMenu))
                                    .buttonStyle(plainButtonStyle())
                                    .accessibilityAddTraits(menuOpen ? std::vector{AccessibilityTrait::opensMenu,
                                                                                   AccessibilityTrait::isSelected}
                                                                     : std::vector{AccessibilityTrait::opensMenu})
                                    .identifier("tw-menu-button");
        const View statusButton = Button(statusButtonLabel(appearance),
                                         [weakWindow] {
                                             if (const auto shown = weakWindow.lock()) shown->pressStatusItem();
                                         })
                                      .buttonStyle(plainButtonStyle())
                                      .help(appearance.toolTip)
                                      .identifier("tw-status-item");
        const View strip = HStack({menuButton, Spacer(), statusButton})
                               .padding({4, 12, 4, 12})
                               .frame(Frame::fixed(pageWidth, stripHeight))
                               .background(tidewellCardColor());

        const View settingsEntry = menuEntry("Settings…",
                                             [weakWindow] {
                                                 const auto shown = weakWindow.lock();
                                                 if (!shown) return;
                                                 shown->closeMenu();
                                                 if (shown->openSettings) shown->openSettings();
                                             })
                                       .keyboardShortcut(settingsShortcut)
                                       .identifier("tw-menu-settings");
        // A chosen entry closes the menu before it acts, as a native menu does.
        const View menu = shownOnlyWhen(
            menuOpen,
            VStack({settingsEntry, Divider(), TidewellCommands{commandCenter, withWindow(&MenuBarWindow::closeMenu)}},
                   HorizontalAlignment::leading, 2)
                .accessibilityAddTraits({AccessibilityTrait::isMenu})
                .padding({6, 0, 6, 0})
                .background(tidewellPopover())
                .clipShape(RoundedRectangle(8))
                .shadow(Color::black().opacity(0.2), 8, 0, 2)
                .identifier("tw-menu"));

        // While the menu is open nothing under it takes input: a click anywhere else only closes the menu, as a
        // click outside any open menu does, and the keyboard goes from the menu's button to its entries. Escape
        // closes the menu alone.
        const View menuCloser = menuOpen ? pageCover(withWindow(&MenuBarWindow::closeMenu), "tw-menu-closer")
                                               .keyboardShortcut(KeyboardShortcut{.key = "escape"})
                                               .frame(fillingFrame())
                                         : View{};
        const View panel = shownOnlyWhen(popoverShown, window->content()
                                                           .accessibilityHidden(menuOpen)
                                                           .background(tidewellPopover())
                                                           .clipShape(RoundedRectangle(12))
                                                           .shadow(Color::black().opacity(0.2), 12, 0, 4)
                                                           .identifier("tw-popover"));

        // Whatever lies outside the strip, the menu and the panel closes them.
        const View backdrop = popoverShown && !menuOpen
                                  ? pageCover(withWindow(&MenuBarWindow::dismissAll), "tw-backdrop")
                                        .keyboardShortcut(KeyboardShortcut{.key = "escape"})
                                        .frame(fillingFrame())
                                  : View{};

        // The menu opens over the popover, as a menu does over any window. An application alert is presented as
        // the popover presents its own: over the panel, dimming it.
        return window
            ->presentingAlerts(ZStack(
                {backdrop, strip, panel.offset(margin, stripHeight + margin), menuCloser, menu.offset(8, stripHeight)},
                Alignment::topLeading()))
            .frame(Frame::flexible(Alignment::topLeading())
                       .withMaxWidth(infinity)
                       .withMinHeight(stripHeight + margin + popoverHeight))
            .onChange(context.environment().scenePhase,
                      std::function<void(const ScenePhase&, const ScenePhase&)>(
                          [](const ScenePhase& before, const ScenePhase& after) {
                              // The page stopped being seen: the application no longer has the user's attention.
                              if (before == ScenePhase::active && after != ScenePhase::active)
                                  platform::ApplicationNotices::shared().postDidResignActive();
                          }));
    }
};

// `content` under the application's alert while one is shown.
struct AlertsOver {
    std::shared_ptr<PresentedAlert> presented;
    View content;

    View body(BuildContext& context) const {
        observeObject(context, "presented", presented);
        const platform::Alert shown = presented->alert->value_or(platform::Alert{});
        std::vector<AlertButton> choices;
        for (std::size_t index = 0; index < shown.buttonTitles.size(); ++index) {
            const AlertButton::Role role = index == shown.cancelButton        ? AlertButton::Role::cancel
                                           : index == shown.destructiveButton ? AlertButton::Role::destructive
                                                                              : AlertButton::Role::none;
            // The press closes the alert first, which forgets its reply: the button keeps its own.
            choices.push_back(AlertButton{
                .title = shown.buttonTitles[index], .role = role, .action = [reply = presented->reply, index] {
                    if (reply) reply(index);
                }});
        }
        const auto weakPresented = std::weak_ptr(presented);
        const Binding<bool> alertShown{[weakPresented] {
                                           const auto current = weakPresented.lock();
                                           return current && current->alert->has_value();
                                       },
                                       [weakPresented](bool isPresented) {
                                           const auto current = weakPresented.lock();
                                           if (current && !isPresented) current->dismiss();
                                       }};
        return content.alert(shown.messageText, alertShown, std::move(choices), shown.informativeText)
            .alertStyle(tidewellAlertStyle());
    }
};

std::string svgDataURL(std::string_view svg) {
    std::string url = "data:image/svg+xml,";
    for (const char character : svg) {
        switch (character) {
            case '#':
                url += "%23";
                break;
            case '%':
                url += "%25";
                break;
            case '<':
                url += "%3C";
                break;
            case '>':
                url += "%3E";
                break;
            case '"':
                url += '\'';
                break;
            default:
                url += character;
        }
    }
    return url;
}

}  // namespace

void MenuBarWindow::show() {
    platform::assertOnMainActor();
    isMenuOpen = false;
    isPopoverShown = true;
    if (openPage && !(isPageOpen && isPageOpen())) openPage();
}

void MenuBarWindow::present(const platform::Alert& shown, Reply reply) {
    platform::assertOnMainActor();
    closeMenu();
    presentedAlert_->reply = std::move(reply);
    alert = shown;
    // Shown where no one looks, it would keep the application waiting unseen: it opens the page, as a press of
    // the status item does.
    if (openPage && !(isAlertPageOpen && isAlertPageOpen())) openPage();
}

View MenuBarWindow::presentingAlerts(View content) const {
    // The alert is written apart from the content it covers: it takes the window's accent, which its focus ring
    // is drawn in, from here, on every page that presents it.
    return View(AlertsOver{presentedAlert_, std::move(content)}).modifier(tidewellWindowAccent());
}

void MenuBarWindow::close() {
    isPopoverShown = false;
}

void MenuBarWindow::setContent(View content) {
    platform::assertOnMainActor();
    content_ = std::move(content);
}

void MenuBarWindow::pressStatusItem() const {
    if (action_) action_();
}

void MenuBarWindow::dismissAll() {
    closeMenu();
    if (*isPopoverShown) isPopoverShown = false;
}

std::string MenuBarWindow::documentTitle() const {
    const StatusItemAppearance& shown = *appearance;
    if (!shown.title) return shown.toolTip.empty() ? "Tidewell" : shown.toolTip;
    return fmt::format("{} · {}", shown.title->text, shown.toolTip);
}

std::string MenuBarWindow::applicationIcon() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9" fill="none" stroke="#3b5bdb" stroke-width="3"/></svg>)";
}

std::string MenuBarWindow::documentIcon() const {
    const StatusItemAppearance& shown = *appearance;
    if (!shown.title) return svgDataURL(applicationIcon());
    const bool green = shown.title->color == StatusItemTitleColor::systemGreen;
    return svgDataURL(fmt::format(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="10" fill="{}"/></svg>)",
        green ? "#34c759" : "#3b5bdb"));
}

View MenuBarWindow::rootView() {
    return MenuBarPage{shared_from_this(), commandCenter_};
}

}  // namespace tidewell::app
