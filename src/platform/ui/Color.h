#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tidewell::platform::ui {

enum class ColorScheme { light, dark };

// A gamma-encoded sRGB colour with opacity, each component in 0...1.
struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const Rgba&) const = default;
};

// A colour of the UI layer. Fixed colours draw the same in every appearance;
// dynamic ones ask their provider for the appearance they are drawn in, each
// time they are drawn, so an existing colour follows a change of appearance.
class Color final {
public:
    using Provider = std::function<Rgba(ColorScheme)>;

    static Color rgb(double red, double green, double blue, double opacity = 1);
    static Color dynamic(std::string name, Provider provider);

    static Color black();
    static Color white();
    static Color clear();
    // The platform's label colours: the primary one, and the dimmed secondary
    // style of the hierarchy.
    static Color primary();
    static Color secondary();

    // The same colour with its opacity multiplied by `factor`.
    Color opacity(double factor) const;

    Rgba resolve(ColorScheme scheme) const;
    const std::string& name() const;
    bool isDynamic() const;

    // Same source (the same fixed value, or the same dynamic colour object)
    // and the same opacity factor.
    bool operator==(const Color& other) const;

private:
    struct Source;
    explicit Color(std::shared_ptr<const Source> source, double opacityFactor = 1);

    std::shared_ptr<const Source> source_;
    double opacityFactor_ = 1;
};

}  // namespace tidewell::platform::ui
