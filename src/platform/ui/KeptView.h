#pragma once

#include "platform/ui/View.h"

#include <concepts>
#include <memory>
#include <utility>

namespace tidewell::platform::ui {

namespace detail {

// One copy of a kept view's inputs, shared by what the next render compares
// and by what builds the view: a long list would otherwise copy every row twice.
template <std::equality_comparable T>
struct SharedInputs {
    std::shared_ptr<const T> inputs;

    bool operator==(const SharedInputs& other) const { return inputs == other.inputs || *inputs == *other.inputs; }
};

}  // namespace detail

// The view `make(inputs)` returns, made only when the view is built again:
// while `inputs` (everything it shows or acts on) and the rest that
// `View::keptUntilChanged` compares stay the same, the last render's nodes are
// kept and `make` is not called. For the rows of long lists.
template <std::equality_comparable T, class Make>
requires std::invocable<const Make&, const T&> View keptView(T inputs, Make make) {
    struct Made {
        std::shared_ptr<const T> inputs;
        Make make;
        View body() const { return make(*inputs); }
    };
    auto shared = std::make_shared<const T>(std::move(inputs));
    return View(Made{shared, std::move(make)}).keptUntilChanged(detail::SharedInputs<T>{std::move(shared)});
}

}  // namespace tidewell::platform::ui
