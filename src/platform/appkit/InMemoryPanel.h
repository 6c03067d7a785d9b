#pragma once

#include "platform/appkit/Panel.h"

#include <vector>

namespace tidewell::platform {

// A panel kept in memory: it draws nowhere, and remembers what it was told,
// for tests and for a desktop where no window system is reached.
class InMemoryPanel final : public Panel {
public:
    struct AlphaAnimation {
        double alpha = 0;
        double duration = 0;

        bool operator==(const AlphaAnimation&) const = default;
    };

    InMemoryPanel(Rect frame, PanelConfiguration configuration) : configuration_(configuration), frame_(frame) {}

    const PanelConfiguration& configuration() const override { return configuration_; }
    Rect frame() const override { return frame_; }
    void setFrame(Rect frame) override;
    double alphaValue() const override { return alpha_; }
    void setAlphaValue(double alpha) override { alpha_ = alpha; }
    // Takes the final opacity at once and keeps the animation's description.
    void animateAlphaValue(double alpha, double duration) override;
    bool isVisible() const override { return isVisible_; }
    void orderFrontRegardless() override;
    void orderOut() override { isVisible_ = false; }
    const std::shared_ptr<ui::ViewHost>& content() const override { return content_; }
    void setContent(std::shared_ptr<ui::ViewHost> content) override;

    const std::vector<AlphaAnimation>& alphaAnimations() const { return alphaAnimations_; }
    int orderFrontCount() const { return orderFrontCount_; }

private:
    PanelConfiguration configuration_;
    Rect frame_;
    double alpha_ = 1;
    bool isVisible_ = false;
    std::shared_ptr<ui::ViewHost> content_;
    std::vector<AlphaAnimation> alphaAnimations_;
    int orderFrontCount_ = 0;
};

}  // namespace tidewell::platform
