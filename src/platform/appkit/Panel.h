#pragma once

#include "platform/appkit/Screen.h"

#include <cstdint>
#include <memory>

namespace tidewell::platform {

namespace ui {
class ViewHost;
}

// The window level that floats over everything, the menu bar and full-screen
// applications included.
inline constexpr int screenSaverWindowLevel = 1000;

// Where a window shows as the user moves between spaces and windows.
namespace collection_behavior {
inline constexpr std::uint32_t canJoinAllSpaces = 0x1;
inline constexpr std::uint32_t stationary = 0x10;
inline constexpr std::uint32_t ignoresCycle = 0x40;
inline constexpr std::uint32_t fullScreenAuxiliary = 0x100;
}  // namespace collection_behavior

enum class WindowAnimationBehavior { automatic, none };

// How a borderless panel is set up when it is made.
struct PanelConfiguration {
    bool isOpaque = true;
    bool hasClearBackground = false;
    bool hasShadow = true;
    int level = 0;
    std::uint32_t collectionBehavior = 0;
    bool isMovable = true;
    bool hidesOnDeactivate = false;
    WindowAnimationBehavior animationBehavior = WindowAnimationBehavior::automatic;

    bool operator==(const PanelConfiguration&) const = default;
};

// A borderless window on one screen whose content is a view host of its own.
// It is never made key; ordering it front shows it without taking focus.
class Panel {
public:
    virtual ~Panel() = default;

    virtual const PanelConfiguration& configuration() const = 0;

    virtual Rect frame() const = 0;
    // Moves and resizes the panel and redraws it; the content follows the new size.
    virtual void setFrame(Rect frame) = 0;

    virtual double alphaValue() const = 0;
    virtual void setAlphaValue(double alpha) = 0;
    // Animates the opacity to `alpha` over `duration` seconds.
    virtual void animateAlphaValue(double alpha, double duration) = 0;

    virtual bool isVisible() const = 0;
    // Shows the panel in front, even while this application is not active.
    virtual void orderFrontRegardless() = 0;
    virtual void orderOut() = 0;

    // The host of the panel's content, sized to the panel; none at first.
    virtual const std::shared_ptr<ui::ViewHost>& content() const = 0;
    virtual void setContent(std::shared_ptr<ui::ViewHost> content) = 0;
};

}  // namespace tidewell::platform
