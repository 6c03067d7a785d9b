#pragma once

#include <array>

namespace tidewell {

// The tones of the pill and the feedback block, in declaration order.
enum class TidewellPillTone { active, neutral, warning, destructive };

inline constexpr std::array<TidewellPillTone, 4> allTidewellPillTones{
    TidewellPillTone::active, TidewellPillTone::neutral, TidewellPillTone::warning, TidewellPillTone::destructive};

}  // namespace tidewell
