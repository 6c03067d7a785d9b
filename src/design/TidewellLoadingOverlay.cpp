#include "design/TidewellLoadingOverlay.h"

#include "design/TidewellColors.h"
#include "design/TidewellLoadingStatusCard.h"
#include "platform/ui/Stack.h"

namespace tidewell {

using namespace platform::ui;

namespace {

struct TidewellLoadingOverlayModifier {
    bool isPresented = false;
    std::string title;
    std::string message;

    View operator()(View content) const {
        // What the card covers is out of the keyboard's and the screen reader's reach, as what an open menu covers
        // is; the card lies over it, on a node of its own, so that it stays read.
        return ZStack({content.disabled(isPresented).accessibilityHidden(isPresented)})
            .overlay(isPresented ? cover() : View())
            .animation(Animation::easeInOut(0.18), isPresented ? "presented" : "dismissed");
    }

    View cover() const {
        return ZStack({RoundedRectangle(12).fill(tidewellBackground().opacity(0.86)),
                       RoundedRectangle(12).stroke(tidewellBorder(), {1}),
                       View(TidewellLoadingStatusCard{title, message, {"Sessions", "Blocklists", "Apps"}})
                           .frame(Frame::flexible(Alignment::leading()).withMaxWidth(300))})
            .transition(Transition::opacity())
            .accessibilityElement(AccessibilityChildBehavior::combine)
            .accessibilityLabel(title)
            .accessibilityValue(message);
    }
};

}  // namespace

ViewModifier tidewellLoadingOverlay(bool isPresented, std::string title, std::string message) {
    return TidewellLoadingOverlayModifier{isPresented, std::move(title), std::move(message)};
}

}  // namespace tidewell
