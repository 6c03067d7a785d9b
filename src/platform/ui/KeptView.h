#pragma once

#include "platform/ui/View.h"

#include <concepts>
#include <utility>

namespace tidewell::platform::ui {

// The view `make` returns, made only when the view is built again: while
// `inputs` (everything it shows or acts on) and the rest that
// `View::keptUntilChanged` compares stay the same, the last render's nodes are
// kept and `make` is not called. For the rows of long lists.
template <std::equality_comparable T, std::invocable Make>
View keptView(T inputs, Make make) {
    struct Made {
        Make make;
        View body() const { return make(); }
    };
    return View(Made{std::move(make)}).keptUntilChanged(std::move(inputs));
}

}  // namespace tidewell::platform::ui
