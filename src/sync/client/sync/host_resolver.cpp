#include "sync/client/sync/host_resolver.h"

#include "platform/async/OneShot.h"
#include "platform/async/SharedExecutor.h"

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace tidewell::sync {

namespace {

using boost::asio::ip::tcp;

// The way back to a caller that waits for a lookup. The lookup answers, and
// lets go of its reply, on a thread of its own and possibly after the caller's
// loop is gone; the caller withdraws its one-shot on its own loop before that
// loop can go. Under the lock, the one-shot is therefore either still wanted,
// with its loop alive, or gone.
class PendingAnswer final {
public:
    explicit PendingAnswer(platform::OneShotSender<ResolvedHost> sender) : sender_(std::move(sender)) {}

    void answer(ResolvedHost resolved) {
        std::lock_guard lock(mutex_);
        if (!sender_) return;
        (void)std::move(*sender_).send(std::move(resolved));
        sender_.reset();
    }

    void withdraw() {
        std::lock_guard lock(mutex_);
        sender_.reset();
    }

private:
    std::mutex mutex_;
    std::optional<platform::OneShotSender<ResolvedHost>> sender_;
};

}  // namespace

void look_up_on_shared_pool(const std::string& host, const std::string& port, std::function<void(ResolvedHost)> reply) {
    auto resolver = std::make_shared<tcp::resolver>(platform::sharedExecutor());
    resolver->async_resolve(host, port,
                            [resolver, reply = std::move(reply)](const boost::system::error_code& error,
                                                                 tcp::resolver::results_type endpoints) {
                                if (error) {
                                    reply(std::unexpected(error));
                                } else {
                                    reply(std::move(endpoints));
                                }
                            });
}

boost::asio::awaitable<ResolvedHost> resolve_host(std::string host, std::string port, HostLookup lookup) {
    auto [sender, receiver] = platform::makeOneShot<ResolvedHost>(co_await boost::asio::this_coro::executor);
    const auto pending = std::make_shared<PendingAnswer>(std::move(sender));
    // Runs however this frame ends, also when its loop is torn down under it.
    struct WithdrawOnExit {
        PendingAnswer& pending;
        ~WithdrawOnExit() { pending.withdraw(); }
    } withdraw_on_exit{*pending};
    lookup(host, port, [pending](ResolvedHost resolved) { pending->answer(std::move(resolved)); });
    auto resolved = co_await receiver.receive();
    if (!resolved) co_return std::unexpected(make_error_code(boost::asio::error::operation_aborted));
    co_return std::move(*resolved);
}

}  // namespace tidewell::sync
