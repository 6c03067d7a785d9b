#pragma once

#include "support/Inbox.h"
#include "sync/client/mobile/mobile_convex_client_protocol.h"

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tidewell::sync {

// The core's call surface answering from a script, for the application-facing
// client's own rules. What the real core does is tested end to end.
class ScriptedMobileCore final : public MobileConvexClientProtocol {
public:
    struct Call {
        std::string operation;
        std::string name;
        Arguments args;
        friend bool operator==(const Call&, const Call&) = default;
    };

    using Answer = std::expected<std::string, ClientError>;

    // What mutations and actions return; a thrown fault when `fault` is set.
    std::function<Answer(const Call&)> answer = [](const Call&) { return Answer("null"); };
    std::optional<std::string> fault;
    std::expected<void, ClientError> auth_answer;

    std::vector<Call> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    boost::asio::awaitable<std::expected<std::shared_ptr<SubscriptionHandle>, ClientError>> subscribe(
        std::string name, Arguments args, std::shared_ptr<QuerySubscriber> subscriber) override {
        record({"subscribe", std::move(name), std::move(args)});
        if (fault) throw std::runtime_error(*fault);
        subscribers.put(std::move(subscriber));
        auto answered = answer(calls().back());
        if (!answered) co_return std::unexpected(answered.error());
        co_return handle;
    }
    boost::asio::awaitable<std::expected<std::string, ClientError>> query(std::string name, Arguments args) override {
        co_return respond({"query", std::move(name), std::move(args)});
    }
    boost::asio::awaitable<std::expected<std::string, ClientError>> mutation(std::string name,
                                                                             Arguments args) override {
        co_return respond({"mutation", std::move(name), std::move(args)});
    }
    boost::asio::awaitable<std::expected<std::string, ClientError>> action(std::string name, Arguments args) override {
        co_return respond({"action", std::move(name), std::move(args)});
    }
    boost::asio::awaitable<std::expected<void, ClientError>> set_auth(std::optional<std::string>) override {
        co_return auth_answer;
    }
    boost::asio::awaitable<std::expected<void, ClientError>> set_auth_callback(
        std::shared_ptr<AuthTokenProvider> provider) override {
        registered.put(std::move(provider));
        co_return auth_answer;
    }

    // Handed out by every successful subscribe.
    std::shared_ptr<SubscriptionHandle> handle;
    // Every subscriber the core was given, in order.
    tidewell::testing::Inbox<std::shared_ptr<QuerySubscriber>> subscribers;
    // Every token provider set, in order; none for a log-out.
    tidewell::testing::Inbox<std::shared_ptr<AuthTokenProvider>> registered;

private:
    void record(Call call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    Answer respond(Call call) {
        record(call);
        if (fault) throw std::runtime_error(*fault);
        return answer(call);
    }

    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace tidewell::sync
