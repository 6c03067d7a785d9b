#pragma once

#include "platform/ui/Alignment.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Node.h"

#include <optional>
#include <string>

namespace tidewell::platform::ui {

// How the page lays views out with CSS flexbox and grid: a view that takes
// all the room it is offered along an axis (a shape, a spacer in its stack, a
// frame of unlimited maximum length) stretches or grows there, and so does
// every stack holding such a view.

// The main axis of the element a view is placed in.
// A flow places its children in wrapping rows at their ideal sizes.
enum class ParentAxis { column, row, layered, flow };

struct Expansion {
    bool horizontal = false;
    bool vertical = false;
    // The most the view takes along an axis it expands on, where a frame
    // inside caps it (and padding around that frame adds to the cap).
    std::optional<double> maxWidth = std::nullopt;
    std::optional<double> maxHeight = std::nullopt;
    // The view may be drawn narrower than its content, cutting it (a one-line
    // text); any other view keeps at least the width its content cannot wrap.
    bool truncates = false;

    bool operator==(const Expansion&) const = default;
};

// What the content of a node takes, before its own modifiers.
Expansion contentExpansion(const Node& node);
// How a frame, a fixed size or padding changes what the view inside takes;
// other modifiers change nothing.
void applyLayoutModifier(const Frame& frame, Expansion& expansion);
void applyLayoutModifier(const FixedSize& fixed, Expansion& expansion);
void applyLayoutModifier(const Padding& padding, Expansion& expansion);
void applyLayoutModifier(const Modifier& modifier, Expansion& expansion);
// What the node takes with all its modifiers, as its parent sees it.
Expansion expansionOf(const Node& node);

// The style that places an element of `expansion` in a parent of `axis`;
// spacers and dividers are placed by their own rules.
std::string placementStyle(const Node& node, ParentAxis axis, Expansion expansion);
// The style that places a wrapper's only element: it fills the wrapper along
// the axes it expands on, and the wrapper starts from its content's length.
std::string wrappedPlacementStyle(Expansion expansion);
// The bounds a wrapper carries so that it takes no more than the capped view it holds.
std::string capStyle(const Expansion& expansion);
// The style of a frame's wrapper: its lengths and how it aligns its content.
std::string frameStyle(const Frame& frame);
// The style of a stack's element: spacing and cross-axis alignment.
std::string stackStyle(const kind::VStack& stack);
std::string stackStyle(const kind::LazyVStack& stack);
std::string stackStyle(const kind::HStack& stack);
std::string stackStyle(const kind::ZStack& stack);
std::string stackStyle(const kind::FlowStack& flow);

std::string flexAlignment(HorizontalAlignment alignment);
std::string flexAlignment(VerticalAlignment alignment);

}  // namespace tidewell::platform::ui
