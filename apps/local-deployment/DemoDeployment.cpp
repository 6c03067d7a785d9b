#include "DemoDeployment.h"

#include "DemoToken.h"
#include "ListenFailure.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tidewell::localdeployment {

namespace {

std::map<std::string, nlohmann::json> valuesOf(const DemoAccount& account, const std::vector<std::string>& queries) {
    std::map<std::string, nlohmann::json> values;
    for (const std::string& query : queries) values[query] = *account.queryValue(query);
    return values;
}

}  // namespace

// Wakes at the earliest end of a running period, on the main actor, and
// moves the ended sessions on. A mutation may move an end, so each one sets it
// again, once its answer has gone.
class DemoDeployment::PeriodTimer final : public std::enable_shared_from_this<PeriodTimer> {
public:
    PeriodTimer(DemoDeployment& demo, platform::MainActor& mainActor, platform::Clock& clock)
        : demo_(demo),
          mainActor_(mainActor),
          clock_(clock) {}

    void rearmSoon() {
        mainActor_.post([weak = weak_from_this()] {
            if (const auto timer = weak.lock()) timer->rearm();
        });
    }

private:
    void rearm() {
        std::optional<platform::Clock::TimePoint> next;
        for (const DemoUser& user : demoUsers) {
            DemoAccount& account = demo_.accountOf(user.subject);
            demo_.server_->publish(std::string(user.subject), valuesOf(account, account.moveOnEndedPeriod()));
            const auto end = account.nextPeriodEnd();
            if (end && (!next || *end < *next)) next = end;
        }
        wake_.reset();
        if (!next) return;
        wake_ = clock_.schedule(*next - clock_.now(), [weak = weak_from_this()] {
            if (const auto timer = weak.lock()) timer->rearm();
        });
    }

    DemoDeployment& demo_;
    platform::MainActor& mainActor_;
    platform::Clock& clock_;
    std::optional<platform::Cancellable> wake_;
};

std::unique_ptr<DemoDeployment> DemoDeployment::start(std::unique_ptr<DemoAccount> account,
                                                      std::unique_ptr<DemoAccount> newUserAccount,
                                                      std::shared_ptr<const DemoTokenMinter> minter,
                                                      platform::MainActor& mainActor, platform::Clock& clock,
                                                      std::uint16_t port) {
    return startServing(std::move(account), std::move(newUserAccount), std::move(minter), mainActor, clock,
                        [&](DemoSyncServer::Backend backend) {
                            return listeningFor(port, "the sync port", [&] {
                                return DemoSyncServer::start(mainActor.context(), clock, port, std::move(backend));
                            });
                        });
}

std::unique_ptr<DemoDeployment> DemoDeployment::startServing(std::unique_ptr<DemoAccount> account,
                                                             std::unique_ptr<DemoAccount> newUserAccount,
                                                             std::shared_ptr<const DemoTokenMinter> minter,
                                                             platform::MainActor& mainActor, platform::Clock& clock,
                                                             const ServerMaker& serve) {
    std::unique_ptr<DemoDeployment> demo(new DemoDeployment(std::move(account), std::move(newUserAccount)));
    demo->periods_ = std::make_shared<PeriodTimer>(*demo, mainActor, clock);
    DemoSyncServer::Backend backend;
    // Users are told apart by whose records they read, so that a change reaches everyone who reads them.
    backend.userOfToken = [minter = std::move(minter), &clock](const std::string& token) {
        const auto subject = minter->verifiedSubject(token, clock.now());
        const bool isDemoUser =
            subject && std::ranges::any_of(demoUsers, [&](const DemoUser& user) { return user.subject == *subject; });
        return isDemoUser ? *subject : std::string();
    };
    backend.queryValue = [demo = demo.get()](const std::string& user, const std::string& query) {
        return demo->accountOf(user).queryValue(query).value_or(nlohmann::json());
    };
    backend.runMutation =
        [demo = demo.get(), periods = std::weak_ptr(demo->periods_)](
            const std::string& user, const std::string& function,
            const nlohmann::json& arguments) -> std::expected<std::map<std::string, nlohmann::json>, std::string> {
        DemoAccount& records = demo->accountOf(user);
        auto changed = records.runMutation(function, arguments);
        if (!changed) return std::unexpected(std::move(changed.error()));
        if (const auto timer = periods.lock(); timer && !changed->empty()) timer->rearmSoon();
        return valuesOf(records, *changed);
    };
    backend.queries = {DemoAccount::queryNames().begin(), DemoAccount::queryNames().end()};
    backend.mutations = {DemoAccount::mutationNames().begin(), DemoAccount::mutationNames().end()};
    backend.publicQueries = {std::string(DemoAccount::releasePolicyQuery)};
    demo->server_ = serve(std::move(backend));
    // A period that ended while the deployment was down is moved on at once.
    demo->periods_->rearmSoon();
    return demo;
}

DemoDeployment::DemoDeployment(std::unique_ptr<DemoAccount> account, std::unique_ptr<DemoAccount> newUserAccount)
    : account_(std::move(account)),
      newUserAccount_(std::move(newUserAccount)) {}

DemoDeployment::~DemoDeployment() = default;

std::string DemoDeployment::url() const {
    return server_->url();
}

DemoAccount& DemoDeployment::accountOf(std::string_view subject) const {
    return subject == newDemoUser.subject ? *newUserAccount_ : *account_;
}

void DemoDeployment::completeWebOnboarding(std::string_view subject) {
    DemoAccount& account = accountOf(subject);
    server_->publish(std::string(subject), valuesOf(account, account.completeWebOnboarding()));
}

}  // namespace tidewell::localdeployment
