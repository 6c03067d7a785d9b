/*
 * Stepper builds a primitive stepper node with two actions that move a bound number by one step,
 * clamped to the range; the label is its only child.
 */
#pragma once

#include "platform/ui/Binding.h"
#include "platform/ui/Node.h"
#include "platform/ui/PrimitiveContent.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace tidewell::platform::ui {

// Steps a number up or down within a closed range.
struct Stepper : View {
    template <class T>
    Stepper(View label, Binding<T> value, T minimum, T maximum, T step = 1)
        : View(make(std::move(label), value, minimum, maximum, step)) {}

private:
    template <class T>
    static View make(View label, Binding<T> value, T minimum, T maximum, T step) {
        // Each action copies the binding and the bounds. With step 3 and maximum 10, stepping up
        // from 9 sets 10; stepping down is clamped at the minimum in the same way.
        return PrimitiveContent::view(kind::Stepper{[=] { value.set(std::min<T>(maximum, value.get() + step)); },
                                                    [=] { value.set(std::max<T>(minimum, value.get() - step)); }},
                                      {std::move(label)});
    }
};

}  // namespace tidewell::platform::ui
