#pragma once

#include <boost/asio/awaitable.hpp>

#include <functional>
#include <optional>
#include <string>

namespace tidewell::sync {

// Given to a provider at log-in; the provider calls it whenever the identity
// token changes, with none when the session ends.
using TokenHandler = std::function<void(std::optional<std::string> token)>;

// Where an authenticated client gets its identity. Each operation may throw.
template <class T>
class AuthProvider {
public:
    using Session = T;

    virtual ~AuthProvider() = default;

    virtual boost::asio::awaitable<T> login(TokenHandler onIdToken) = 0;
    virtual boost::asio::awaitable<void> logout() = 0;
    // A session from stored credentials.
    virtual boost::asio::awaitable<T> loginFromCache(TokenHandler onIdToken) = 0;
    virtual std::string idToken(const T& session) const = 0;
};

}  // namespace tidewell::sync
