#include "app/shell/DesktopPanelStatusItem.h"

#include "platform/async/MainActorAssertion.h"
#include "platform/foundation/OwnedFile.h"
#include "platform/ui/SymbolImage.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace tidewell::app {

namespace {

constexpr std::string_view idleIconName = "tidewell";
constexpr std::string_view breakIconName = "tidewell-break";
constexpr std::string_view panelIconSymbol = "brain";
// Mid-grey reads on light and dark panels alike; the break look is the
// strip's system green.
constexpr std::string_view idleColor = "#8c8c8c";
constexpr std::string_view breakColor = "#34c759";

// The widest text of the label's shape, so the panel sizes the label once per
// number of digits instead of on every second.
std::string labelGuide(std::string text) {
    std::ranges::replace_if(
        text, [](unsigned char character) { return std::isdigit(character) != 0; }, '8');
    return text;
}

platform::StatusNotifierAppearance panelAppearance(const StatusItemAppearance& appearance) {
    const bool onBreak = appearance.title && appearance.title->color == StatusItemTitleColor::systemGreen;
    const std::string label = appearance.title ? appearance.title->text : std::string();
    return platform::StatusNotifierAppearance{.iconName = std::string(onBreak ? breakIconName : idleIconName),
                                              .title = "Tidewell",
                                              .toolTip = appearance.toolTip,
                                              .label = label,
                                              .labelGuide = labelGuide(label)};
}

// The folder of the panel's icons; empty when they could not be written, and
// the panel then looks the names up in its icon theme.
std::string writeIcons(const std::filesystem::path& runtimeFolder, const platform::Logger& logger) {
    const std::filesystem::path folder = runtimeFolder / "icons";
    for (const auto& [name, color] : {std::pair{idleIconName, idleColor}, std::pair{breakIconName, breakColor}}) {
        const platform::OwnedFile file(folder / (std::string(name) + ".svg"));
        if (const auto written = file.write(platform::ui::symbolImageFile(panelIconSymbol, color)); !written) {
            logger.error("The status item's icons could not be written: {}",
                         platform::Public{written.error().description});
            return {};
        }
    }
    return folder.string();
}

}  // namespace

std::shared_ptr<DesktopPanelStatusItem> DesktopPanelStatusItem::start(platform::MainActor& mainActor,
                                                                      std::shared_ptr<MenuBarWindow> window,
                                                                      Options options, platform::Logger logger) {
    const std::string iconThemePath = writeIcons(options.runtimeFolder, logger);
    auto panelItem = platform::StatusNotifierItem::start(
        mainActor, {.id = "tidewell", .iconThemePath = iconThemePath, .busAddress = std::move(options.busAddress)},
        panelAppearance(*window->appearance), std::move(logger));

    const std::weak_ptr<MenuBarWindow> weakWindow = window;
    const auto withWindow = [weakWindow](void (*action)(MenuBarWindow&)) {
        return [weakWindow, action] {
            if (const auto shown = weakWindow.lock()) action(*shown);
        };
    };
    // Without an open page there is no popover to toggle: the page opens with it.
    panelItem->onActivate = withWindow([](MenuBarWindow& shown) {
        if (shown.isPageOpen && shown.isPageOpen())
            shown.pressStatusItem();
        else
            shown.show();
    });
    panelItem->onSecondaryActivate = withWindow([](MenuBarWindow& shown) { shown.show(); });
    panelItem->onContextMenu = withWindow([](MenuBarWindow& shown) {
        shown.show();
        shown.isMenuOpen = true;
    });
    return std::shared_ptr<DesktopPanelStatusItem>(new DesktopPanelStatusItem(std::move(window), std::move(panelItem)));
}

DesktopPanelStatusItem::DesktopPanelStatusItem(std::shared_ptr<MenuBarWindow> window,
                                               std::unique_ptr<platform::StatusNotifierItem> panelItem)
    : window_(std::move(window)),
      panelItem_(std::move(panelItem)) {}

void DesktopPanelStatusItem::setAppearance(const StatusItemAppearance& appearance) {
    platform::assertOnMainActor();
    window_->setAppearance(appearance);
    panelItem_->show(panelAppearance(appearance));
}

}  // namespace tidewell::app
