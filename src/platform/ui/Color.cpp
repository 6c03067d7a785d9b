/*
 * A colour is a shared, immutable Source holding either a fixed value or a named provider, plus an
 * opacity factor of its own. Copies and opacity() reuse the same source, so equality can compare
 * sources by pointer.
 */
#include "platform/ui/Color.h"

#include <utility>

namespace tidewell::platform::ui {

struct Color::Source {
    std::string name;
    Provider provider;
    Rgba fixed;
};

Color::Color(std::shared_ptr<const Source> source, double opacityFactor)
    : source_(std::move(source)),
      opacityFactor_(opacityFactor) {}

Color Color::rgb(double red, double green, double blue, double opacity) {
    // No provider, so resolve returns the fixed value.
    return Color{std::make_shared<const Source>(Source{{}, nullptr, {red, green, blue, opacity}})};
}

Color Color::dynamic(std::string name, Provider provider) {
    return Color{std::make_shared<const Source>(Source{std::move(name), std::move(provider), {}})};
}

Color Color::black() {
    // Built once, so every call shares one source and compares equal by pointer.
    static const Color color = rgb(0, 0, 0);
    return color;
}

Color Color::white() {
    static const Color color = rgb(1, 1, 1);
    return color;
}

Color Color::clear() {
    static const Color color = rgb(0, 0, 0, 0);
    return color;
}

Color Color::primary() {
    static const Color color = dynamic("labelColor", [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? Rgba{1, 1, 1, 0.85} : Rgba{0, 0, 0, 0.85};
    });
    return color;
}

Color Color::secondary() {
    static const Color color = dynamic("secondaryLabelColor", [](ColorScheme scheme) {
        // Dark enough to be read as small text on the window's grey (4.5:1).
        return scheme == ColorScheme::dark ? Rgba{1, 1, 1, 0.55} : Rgba{0, 0, 0, 0.6};
    });
    return color;
}

Color Color::opacity(double factor) const {
    return Color{source_, opacityFactor_ * factor};
}

Rgba Color::resolve(ColorScheme scheme) const {
    Rgba value = source_->provider ? source_->provider(scheme) : source_->fixed;
    // Only alpha is scaled: primary in dark has alpha 0.85, and opacity(0.12) makes it 0.102.
    value.alpha *= opacityFactor_;
    return value;
}

const std::string& Color::name() const {
    return source_->name;
}

bool Color::isDynamic() const {
    return static_cast<bool>(source_->provider);
}

bool Color::operator==(const Color& other) const {
    // Checked first, so rgb(0,0,0,0.5) and black().opacity(0.5) are unequal though both resolve
    // alike.
    if (opacityFactor_ != other.opacityFactor_) return false;
    if (source_ == other.source_) return true;
    // Dynamic colours match only by source object, so two dynamic() calls with the same name and
    // provider differ; fixed ones match by value.
    return !isDynamic() && !other.isDynamic() && source_->fixed == other.source_->fixed;
}

}  // namespace tidewell::platform::ui
