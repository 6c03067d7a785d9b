#pragma once

#include <optional>
#include <string>
#include <variant>

namespace tidewell {

// Where one live query of the focus-session store stands.
template <class Value>
struct LiveQueryState {
    // The query answered; none when the account has no such record yet.
    struct Loaded {
        std::optional<Value> value;
        bool operator==(const Loaded&) const = default;
    };
    struct Error {
        std::string message;
        // The deployment refused the token the query was read with.
        bool tokenRefused = false;
        bool operator==(const Error&) const = default;
    };
    // Not observing.
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    // Observing, no answer yet.
    struct Loading {
        bool operator==(const Loading&) const = default;
    };

    std::variant<Loaded, Error, Idle, Loading> state = Idle{};

    static LiveQueryState loaded(std::optional<Value> value) { return {Loaded{std::move(value)}}; }
    static LiveQueryState error(std::string message, bool tokenRefused = false) {
        return {Error{std::move(message), tokenRefused}};
    }
    static LiveQueryState idle() { return {Idle{}}; }
    static LiveQueryState loading() { return {Loading{}}; }

    bool operator==(const LiveQueryState&) const = default;
};

}  // namespace tidewell
