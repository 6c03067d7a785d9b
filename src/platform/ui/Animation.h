#pragma once

#include "platform/ui/Alignment.h"

#include <optional>

namespace tidewell::platform::ui {

// How a change is animated. The stand-in applies every change at once and
// keeps the animation as a description for the page and for tests.
struct Animation {
    enum class Curve { linear, easeIn, easeOut, easeInOut };

    Curve curve = Curve::easeInOut;
    double duration = 0.35;
    bool repeatsForever = false;
    bool autoreverses = false;

    static Animation linear(double duration) { return {Curve::linear, duration}; }
    static Animation easeIn(double duration) { return {Curve::easeIn, duration}; }
    static Animation easeOut(double duration) { return {Curve::easeOut, duration}; }
    static Animation easeInOut(double duration) { return {Curve::easeInOut, duration}; }

    Animation repeatForever(bool reverses) const {
        Animation repeating = *this;
        repeating.repeatsForever = true;
        repeating.autoreverses = reverses;
        return repeating;
    }

    bool operator==(const Animation&) const = default;
};

// How a view enters and leaves: a fade, a move from an edge, or both.
struct Transition {
    bool fades = false;
    std::optional<Edge> moveEdge;

    static Transition opacity() { return {true, std::nullopt}; }
    static Transition move(Edge edge) { return {false, edge}; }
    Transition combined(const Transition& other) const {
        return {fades || other.fades, moveEdge ? moveEdge : other.moveEdge};
    }

    bool operator==(const Transition&) const = default;
};

}  // namespace tidewell::platform::ui
