/*
 * Holds an authenticated client's log-in state as one of three alternatives, only the
 * authenticated one carrying the provider's session; factories build each, and defaulted equality
 * compares the alternative and, when both are authenticated, their sessions.
 */
#pragma once

#include <variant>

namespace tidewell::sync {

// The log-in state of an authenticated client, with the provider's session.
template <class T>
struct AuthState {
    struct Authenticated {
        T session;
        friend bool operator==(const Authenticated&, const Authenticated&) = default;
    };
    struct Unauthenticated {
        friend bool operator==(const Unauthenticated&, const Unauthenticated&) = default;
    };
    struct Loading {
        friend bool operator==(const Loading&, const Loading&) = default;
    };

    // A default-built state is unauthenticated, not loading.
    std::variant<Authenticated, Unauthenticated, Loading> state = Unauthenticated{};

    static AuthState authenticated(T session) { return {Authenticated{std::move(session)}}; }
    static AuthState unauthenticated() { return {Unauthenticated{}}; }
    static AuthState loading() { return {Loading{}}; }

    friend bool operator==(const AuthState&, const AuthState&) = default;
};

}  // namespace tidewell::sync
