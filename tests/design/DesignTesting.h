#pragma once

#include "design/TidewellSemanticColorToken.h"
#include "platform/async/MainActor.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

namespace tidewell {

// A token's colour as the renderer resolves it.
inline platform::ui::Rgba rgba(const TidewellRGB& rgb, double alpha = 1) {
    return {rgb.red, rgb.green, rgb.blue, alpha};
}

inline platform::ui::Rgba over(platform::ui::Rgba top, platform::ui::Rgba under) {
    return {top.red * top.alpha + under.red * (1 - top.alpha), top.green * top.alpha + under.green * (1 - top.alpha),
            top.blue * top.alpha + under.blue * (1 - top.alpha), 1};
}

inline double luminance(platform::ui::Rgba colour) {
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

// WCAG's contrast ratio of `ink` drawn over `paper`, each laid over the opaque `below` in turn, the two drawn
// together at `opacity` over `below`, as a dimmed control is.
inline double contrast(platform::ui::Rgba ink, platform::ui::Rgba paper, platform::ui::Rgba below, double opacity = 1) {
    const platform::ui::Rgba back = over(paper, below);
    const platform::ui::Rgba front = over(ink, back);
    const double a = luminance(over({front.red, front.green, front.blue, opacity}, below));
    const double b = luminance(over({back.red, back.green, back.blue, opacity}, below));
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Shows design components in a host on a virtual clock, for their trees to be read.
class DesignTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::ui::ViewHost> host(platform::ui::View root, platform::ui::Size rootSize = {}) {
        auto shown = platform::ui::ViewHost::create(std::move(root), mainActor, clock);
        shown->setRootSize(rootSize);
        return shown;
    }
    const platform::ui::Node& tree(platform::ui::View root, platform::ui::Size rootSize = {}) {
        hosts.push_back(host(std::move(root), rootSize));
        return hosts.back()->tree();
    }

    // What a shape node paints.
    static const platform::ui::ShapePaint& paint(const platform::ui::Node& shape) {
        return shape.as<platform::ui::kind::ShapeView>()->paint;
    }
    // Each shadow of the node as colour, blur radius, x and y, from the content outwards.
    using ShadowSpec = std::tuple<platform::ui::Color, double, double, double>;
    static std::vector<ShadowSpec> shadows(const platform::ui::Node& node) {
        std::vector<ShadowSpec> specs;
        for (const auto* shadow : node.modifiersOf<platform::ui::Shadow>())
            specs.emplace_back(shadow->color, shadow->radius, shadow->x, shadow->y);
        return specs;
    }
    template <class Layer>
    static const platform::ui::ShapePaint& layerPaint(const platform::ui::Node& node) {
        return paint(*node.attached<Layer>());
    }

    platform::MainActor mainActor;
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    std::vector<std::shared_ptr<platform::ui::ViewHost>> hosts;
};

}  // namespace tidewell
