#pragma once

#include "platform/reactive/CurrentValueSubject.h"
#include "sync/client/app/AuthProvider.h"
#include "sync/client/app/AuthState.h"
#include "sync/client/app/AuthTokenProviderBridge.h"
#include "sync/client/app/ConvexClient.h"

#include <exception>
#include <expected>
#include <memory>
#include <mutex>

namespace tidewell::sync {

// A ConvexClient that logs in through an AuthProvider and lets the core ask
// for the identity token whenever it authenticates the connection. Owned by a
// std::shared_ptr (its token handlers hold it weakly).
//
// Log-in operations never throw: they return the session or the error, and
// write each failure to standard output.
template <class T>
class ConvexClientWithAuth final : public ConvexClient {
public:
    using LoginResult = std::expected<T, std::exception_ptr>;
    using Strategy = std::function<boost::asio::awaitable<T>(TokenHandler)>;

    ConvexClientWithAuth(const std::string& deploymentUrl, std::shared_ptr<AuthProvider<T>> authProvider,
                         const CoreFactory& makeCore = makeSyncCore)
        : ConvexClient(deploymentUrl, makeCore),
          authPublisher_(
              std::make_shared<platform::CurrentValueSubject<AuthState<T>>>(AuthState<T>::unauthenticated())),
          authProvider_(std::move(authProvider)),
          authState(authPublisher_->eraseToAnyPublisher()) {}

    // Coroutine arguments are built as named values of the parameter's own
    // type: GCC 12 destroys a converted temporary argument twice.
    boost::asio::awaitable<LoginResult> login() {
        Strategy strategy = [provider = authProvider_](TokenHandler handler) {
            return provider->login(std::move(handler));
        };
        co_return co_await onSharedExecutor(loginWithStrategy(std::move(strategy)));
    }

    boost::asio::awaitable<LoginResult> loginFromCache() {
        Strategy strategy = [provider = authProvider_](TokenHandler handler) {
            return provider->loginFromCache(std::move(handler));
        };
        co_return co_await onSharedExecutor(loginWithStrategy(std::move(strategy)));
    }

    boost::asio::awaitable<void> logout() { co_await onSharedExecutor(signOut()); }

    boost::asio::awaitable<LoginResult> loginWithStrategy(Strategy strategy) {
        const auto keepAlive = shared_from_this();
        publish(AuthState<T>::loading());
        auto handler = tokenHandler();
        std::optional<T> session;
        std::exception_ptr failure;
        try {
            session.emplace(co_await strategy(handler));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) co_return fail(failure);

        std::shared_ptr<AuthTokenProviderBridge> bridge = std::make_shared<AuthTokenProviderBridge>(
            authProvider_->idToken(*session),
            [provider = authProvider_, handler] { return refreshedToken(provider, handler); });
        setBridge(bridge);
        std::shared_ptr<AuthTokenProvider> tokenProvider = bridge;
        auto registered = co_await registerProvider(ffiClient, std::move(tokenProvider));
        if (!registered) co_return fail(registered.error());
        publish(AuthState<T>::authenticated(*session));
        co_return std::move(*session);
    }

    // Holds the client and its core weakly (the core holds the bridge, which
    // holds this handler) and the state strongly; each call starts a task of
    // its own.
    TokenHandler tokenHandler() {
        return [client = std::weak_ptr(std::static_pointer_cast<ConvexClientWithAuth>(shared_from_this())),
                core = std::weak_ptr(ffiClient), states = authPublisher_](std::optional<std::string> token) {
            boost::asio::co_spawn(platform::sharedExecutor(), handleToken(client, core, states, std::move(token)),
                                  boost::asio::detached);
        };
    }

    std::shared_ptr<AuthTokenProviderBridge> authBridge() const {
        std::lock_guard lock(bridgeMutex_);
        return authBridge_;
    }

private:
    using States = std::shared_ptr<platform::CurrentValueSubject<AuthState<T>>>;

    void publish(AuthState<T> state) const { authPublisher_->send(state); }

    void setBridge(std::shared_ptr<AuthTokenProviderBridge> bridge) {
        std::lock_guard lock(bridgeMutex_);
        authBridge_ = std::move(bridge);
    }

    LoginResult fail(std::exception_ptr error) const {
        dumpError(error);
        publish(AuthState<T>::unauthenticated());
        return std::unexpected(std::move(error));
    }

    // The core's failure, or its fault, as an error.
    static boost::asio::awaitable<std::expected<void, std::exception_ptr>> registerProvider(
        std::shared_ptr<MobileConvexClientProtocol> core, std::shared_ptr<AuthTokenProvider> provider) {
        std::exception_ptr failure;
        try {
            auto registered = co_await core->set_auth_callback(std::move(provider));
            if (registered) co_return std::expected<void, std::exception_ptr>();
            failure = std::make_exception_ptr(registered.error());
        } catch (...) {
            failure = std::current_exception();
        }
        co_return std::unexpected(failure);
    }

    static std::shared_ptr<AuthTokenProvider> noProvider() { return nullptr; }

    static boost::asio::awaitable<std::optional<std::string>> refreshedToken(std::shared_ptr<AuthProvider<T>> provider,
                                                                             TokenHandler handler) {
        const T session = co_await provider->loginFromCache(std::move(handler));
        co_return provider->idToken(session);
    }

    boost::asio::awaitable<void> signOut() {
        const auto keepAlive = shared_from_this();
        std::exception_ptr failure;
        try {
            co_await authProvider_->logout();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            dumpError(failure);
            co_return;
        }
        setBridge(nullptr);
        if (auto registered = co_await registerProvider(ffiClient, noProvider()); !registered) {
            dumpError(registered.error());
            co_return;
        }
        publish(AuthState<T>::unauthenticated());
    }

    static boost::asio::awaitable<void> handleToken(std::weak_ptr<ConvexClientWithAuth> weakClient,
                                                    std::weak_ptr<MobileConvexClientProtocol> weakCore, States states,
                                                    std::optional<std::string> token) {
        auto core = weakCore.lock();
        if (token) {
            if (!core) co_return;
            if (auto client = weakClient.lock()) {
                if (auto bridge = client->authBridge()) {
                    // The token the core has already: registering it again would start the
                    // connection's authentication, and its count of refusals, afresh.
                    if (bridge->cachedToken() == token) co_return;
                    bridge->setCachedToken(*token);
                }
            }
            auto client = weakClient.lock();
            std::shared_ptr<AuthTokenProvider> bridge = client ? client->authBridge() : nullptr;
            client.reset();
            if (!bridge) co_return;
            if (auto registered = co_await registerProvider(core, std::move(bridge)); !registered) {
                dumpError(registered.error());
                states->send(AuthState<T>::unauthenticated());
            }
            co_return;
        }
        if (auto client = weakClient.lock()) client->setBridge(nullptr);
        // On the core, even when the client is gone, for as long as the core is there.
        if (core) {
            if (auto registered = co_await registerProvider(core, noProvider()); !registered) {
                dumpError(registered.error());
            }
        }
        states->send(AuthState<T>::unauthenticated());
    }

    const States authPublisher_;
    const std::shared_ptr<AuthProvider<T>> authProvider_;
    mutable std::mutex bridgeMutex_;
    std::shared_ptr<AuthTokenProviderBridge> authBridge_;

public:
    // A new subscriber first receives the current state.
    const platform::AnyPublisher<AuthState<T>> authState;
};

}  // namespace tidewell::sync
