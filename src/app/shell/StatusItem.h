#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tidewell::app {

// The idle image: the app's own asset, else a system symbol, drawn as a
// template (tinted for the light or dark bar) at a fixed size in points.
struct StatusItemImage {
    std::string assetName;
    std::string fallbackSymbol;
    std::string accessibilityDescription;
    bool isTemplate = true;
    double size = 18;

    bool operator==(const StatusItemImage&) const = default;
};

enum class StatusItemTitleColor { label, systemGreen };

// The running timer's text, in digits of one width so it does not jump.
struct StatusItemTitle {
    std::string text;
    StatusItemTitleColor color = StatusItemTitleColor::label;

    bool operator==(const StatusItemTitle&) const = default;
};

// What the button shows: an image or a title, never both, and a tooltip.
struct StatusItemAppearance {
    std::optional<StatusItemImage> image;
    std::optional<StatusItemTitle> title;
    std::string toolTip;

    bool operator==(const StatusItemAppearance&) const = default;
};

// The application's one item in the status bar.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // An item without a button can neither be drawn nor pressed.
    virtual bool hasButton() const = 0;
    virtual void setAppearance(const StatusItemAppearance& appearance) = 0;
    // What pressing the button does.
    virtual void setAction(std::function<void()> action) = 0;
};

}  // namespace tidewell::app
