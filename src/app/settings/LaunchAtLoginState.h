#pragma once

#include <concepts>
#include <string>
#include <variant>

namespace tidewell::app {

// The login item as the toggle shows it.
class LaunchAtLoginState final {
public:
    // A register or unregister call is running.
    struct Updating {
        bool wasEnabled;
        bool operator==(const Updating&) const = default;
    };
    // The last change or status read failed.
    struct Failed {
        bool isEnabled;
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct Enabled {
        bool operator==(const Enabled&) const = default;
    };
    struct Disabled {
        bool operator==(const Disabled&) const = default;
    };
    // Registered, but the user must allow it first.
    struct RequiresApproval {
        bool operator==(const RequiresApproval&) const = default;
    };
    using Case = std::variant<Updating, Failed, Enabled, Disabled, RequiresApproval>;

    template <class T>
    requires std::constructible_from<Case, T> LaunchAtLoginState(T value)
        : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)

    const Case& value() const { return value_; }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value_);
    }

    // What the toggle shows.
    bool isEnabled() const;
    // Whether the toggle takes a change.
    bool acceptsChanges() const { return !is<Updating>() && !is<RequiresApproval>(); }

    bool operator==(const LaunchAtLoginState&) const = default;

private:
    Case value_;
};

}  // namespace tidewell::app
