#pragma once

#include "platform/ui/Animation.h"

#include <string>
#include <string_view>

namespace tidewell::platform::ui {

// The CSS timing of `animation`: duration, curve and, for a repeating one,
// its endless count and whether it plays back.
std::string animationTiming(const Animation& animation);

// `toHtml` with every animatable style of an element that differs from the
// same element of `fromHtml` cycling from that value to its own, as the
// repeating `animation` plays. Elements are matched by their place; trees of
// another shape (a view that came or went) leave `toHtml` as it is.
std::string repeatBetween(std::string_view fromHtml, std::string_view toHtml, const Animation& animation);

}  // namespace tidewell::platform::ui
