#pragma once

#include "design/TidewellColorRole.h"

#include <string>
#include <unordered_map>

namespace tidewell {

// A gamma-encoded sRGB colour, each component in 0...1.
struct TidewellRGB {
    double red = 0;
    double green = 0;
    double blue = 0;

    bool operator==(const TidewellRGB&) const = default;
};

// One row of the colour table: the role's CSS custom property, the oklch()
// texts of the web theme it comes from (for display only), and the sRGB
// values drawn in each appearance, precomputed from them.
struct TidewellSemanticColorToken {
    std::string id;
    std::string cssName;
    std::string lightSource;
    std::string darkSource;
    TidewellRGB lightRGB;
    TidewellRGB darkRGB;

    bool operator==(const TidewellSemanticColorToken&) const = default;

    // The table, one token per role, built from constant data on first use.
    static const std::unordered_map<TidewellColorRole, TidewellSemanticColorToken>& byRole();
    // The token of `role`; every role has one.
    static const TidewellSemanticColorToken& of(TidewellColorRole role);
};

}  // namespace tidewell
