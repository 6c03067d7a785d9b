/*
 * Records what the panel is told without drawing, and gives any content a root size equal to the
 * frame's size, whether the frame or the content is set first.
 */
#include "platform/appkit/InMemoryPanel.h"

#include "platform/ui/ViewHost.h"

namespace tidewell::platform {

void InMemoryPanel::setFrame(Rect frame) {
    frame_ = frame;
    if (content_) content_->setRootSize(frame_.size);
}

void InMemoryPanel::animateAlphaValue(double alpha, double duration) {
    // Kept in order, so a test can check each animation asked for.
    alphaAnimations_.push_back({alpha, duration});
    alpha_ = alpha;
}

void InMemoryPanel::orderFrontRegardless() {
    isVisible_ = true;
    ++orderFrontCount_;
}

void InMemoryPanel::setContent(std::shared_ptr<ui::ViewHost> content) {
    content_ = std::move(content);
    if (content_) content_->setRootSize(frame_.size);
}

}  // namespace tidewell::platform
