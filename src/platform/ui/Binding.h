#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace tidewell::platform::ui {

// A two-way connection to a value owned elsewhere: controls read and write
// through it without owning what they edit.
template <class T>
class Binding final {
public:
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}

    // A binding to a value that ignores writes, for previews and fixed samples.
    static Binding constant(T value) {
        return Binding{[value] { return value; }, [](T) {}};
    }

    // A binding to a value the binding owns itself.
    static Binding owning(T initial) {
        auto value = std::make_shared<T>(std::move(initial));
        return Binding{[value] { return *value; }, [value](T newValue) { *value = std::move(newValue); }};
    }

    T get() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

}  // namespace tidewell::platform::ui
