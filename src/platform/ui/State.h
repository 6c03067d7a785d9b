#pragma once

#include "platform/ui/Binding.h"

#include <functional>
#include <memory>
#include <utility>

namespace tidewell::platform::ui {

// A value a view keeps between renders. Writing it asks the host for a new
// render; a write after the host is gone changes only the value.
template <class T>
class State final {
public:
    State(std::shared_ptr<T> value, std::shared_ptr<const std::function<void()>> invalidate)
        : value_(std::move(value)),
          invalidate_(std::move(invalidate)) {}

    const T& get() const { return *value_; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }

    void set(T newValue) const {
        *value_ = std::move(newValue);
        if (invalidate_) (*invalidate_)();
    }

    Binding<T> binding() const {
        return Binding<T>{[value = value_] { return *value; },
                          [state = *this](T newValue) { state.set(std::move(newValue)); }};
    }

private:
    std::shared_ptr<T> value_;
    // Holds the host only weakly.
    std::shared_ptr<const std::function<void()>> invalidate_;
};

}  // namespace tidewell::platform::ui
