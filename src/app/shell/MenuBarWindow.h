#pragma once

#include "app/common/TidewellCommandCenter.h"
#include "app/shell/Popover.h"
#include "app/shell/StatusItem.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/Published.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tidewell::app {

// The application's alert shown now and the reply its buttons give, apart from
// the window's other state: a page that shows nothing else of the window
// renders again only when the alert changes.
class PresentedAlert final : public platform::ObservableObject {
public:
    platform::Published<std::optional<platform::Alert>> alert{*this, std::nullopt};
    platform::AlertPresenter::Reply reply;

    void dismiss() {
        reply = nullptr;
        alert = std::nullopt;
    }
};

// The status item and its popover on Linux, which has neither: one page whose
// strip along the top is the status item (the icon, or the timer text) with
// the "Tidewell" command menu, over the popover's panel. The strip toggles the
// panel; a click outside it or Escape closes it. The tab's title and icon
// follow the strip. Alerts are drawn over the panel on every page, and over
// every other page that presents them (the Settings window's), until one of
// their buttons is pressed; nothing waits for them. An alert that no open
// page would show opens this window's page. Main actor only.
class MenuBarWindow final : public platform::ObservableObject,
                            public StatusItem,
                            public Popover,
                            public platform::AlertPresenter,
                            public std::enable_shared_from_this<MenuBarWindow> {
    // First, as `alert` below is its.
    const std::shared_ptr<PresentedAlert> presentedAlert_ = std::make_shared<PresentedAlert>();

public:
    explicit MenuBarWindow(std::shared_ptr<TidewellCommandCenter> commandCenter)
        : commandCenter_(std::move(commandCenter)) {}

    platform::Published<StatusItemAppearance> appearance{*this, {}};
    platform::Published<bool> isPopoverShown{*this, false};
    platform::Published<bool> isMenuOpen{*this, false};
    platform::Published<std::optional<platform::Alert>>& alert = presentedAlert_->alert;

    // Opens the page in the browser; run when the popover should show and no page is open.
    std::function<void()> openPage;
    std::function<bool()> isPageOpen;
    // Whether a page that shows the alerts is open: this window's, or another that presents them.
    std::function<bool()> isAlertPageOpen;
    // Opens the Settings window; run by the menu's "Settings…".
    std::function<void()> openSettings;

    bool hasButton() const override { return true; }
    void setAppearance(const StatusItemAppearance& newAppearance) override { appearance = newAppearance; }
    void setAction(std::function<void()> action) override { action_ = std::move(action); }

    bool isShown() const override { return *isPopoverShown; }
    void show() override;
    void close() override;
    void setContent(platform::ui::View content) override;
    const platform::ui::View& content() const { return content_; }

    // Replaces any alert still shown, which then goes unanswered, and closes the menu, which would cover it.
    using platform::AlertPresenter::present;
    void present(const platform::Alert& shown, Reply reply) override;
    bool isShowing(const platform::Alert& shown) const override { return *alert == shown; }
    void dismissAlert() { presentedAlert_->dismiss(); }

    // `content` with the application's alerts drawn over it, as this window draws them.
    platform::ui::View presentingAlerts(platform::ui::View content) const;

    // What pressing the strip's status button does.
    void pressStatusItem() const;
    void toggleMenu() { isMenuOpen = !*isMenuOpen; }
    void closeMenu() {
        if (*isMenuOpen) isMenuOpen = false;
    }
    // A click outside the panel and menu, or Escape.
    void dismissAll();

    // The icon while no period runs, as SVG: also the pages' icon before they say their own.
    static std::string applicationIcon();
    // The tab's title, and its icon as a data URL.
    std::string documentTitle() const;
    std::string documentIcon() const;

    // The page: the strip, the menu and the panel.
    platform::ui::View rootView();

private:
    std::shared_ptr<TidewellCommandCenter> commandCenter_;
    std::function<void()> action_;
    platform::ui::View content_;
};

}  // namespace tidewell::app
