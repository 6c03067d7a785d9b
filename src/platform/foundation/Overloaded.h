#pragma once

namespace tidewell::platform {

// Visits a variant with one lambda per alternative: std::visit(Overloaded{...}, value).
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};

}  // namespace tidewell::platform
