#pragma once

#include <concepts>

namespace tidewell::platform {

// Visits a variant with one lambda per alternative: std::visit(Overloaded{...}, value).
// Leave out a generic catch-all, so that a new alternative fails to compile
// until it is handled; alternatives handled alike share a lambda through OneOf.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

// One of the named types: [](const OneOf<A, B> auto& value) handles exactly A and B.
template <class Type, class... Types>
concept OneOf = (std::same_as<Type, Types> || ...);

}  // namespace tidewell::platform
