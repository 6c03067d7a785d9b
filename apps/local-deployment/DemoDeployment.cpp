#include "DemoDeployment.h"

#include "DemoToken.h"
#include "deployment/FakeDeployment.h"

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

// Wakes at the earliest end of a running period, on the main actor, and has
// the server's thread move the ended sessions on. A mutation may move an end,
// so each one sets it again.
class DemoDeployment::PeriodTimer final : public std::enable_shared_from_this<PeriodTimer> {
public:
    PeriodTimer(DemoDeployment& demo, platform::MainActor& mainActor, platform::Clock& clock)
        : demo_(demo),
          mainActor_(mainActor),
          clock_(clock) {}

    // From any thread.
    void rearmSoon() {
        mainActor_.post([weak = weak_from_this()] {
            if (const auto timer = weak.lock()) timer->rearm();
        });
    }

private:
    void rearm() {
        std::optional<platform::Clock::TimePoint> next;
        for (const DemoUser& user : demoUsers) {
            demo_.server_->change_user_records(std::string(user.subject), [&] {
                DemoAccount& account = demo_.accountOf(user.subject);
                auto changed = valuesOf(account, account.moveOnEndedPeriod());
                const auto end = account.nextPeriodEnd();
                if (end && (!next || *end < *next)) next = end;
                return changed;
            });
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
    std::unique_ptr<DemoDeployment> demo(new DemoDeployment(std::move(account), std::move(newUserAccount)));
    demo->periods_ = std::make_shared<PeriodTimer>(*demo, mainActor, clock);
    test::FakeDeployment::Backend backend;
    // Users are told apart by whose records they read, so that a change reaches everyone who reads them.
    backend.user_of_token = [minter = std::move(minter), &clock](const std::string& token) {
        const auto subject = minter->verifiedSubject(token, clock.now());
        const bool isDemoUser =
            subject && std::ranges::any_of(demoUsers, [&](const DemoUser& user) { return user.subject == *subject; });
        return isDemoUser ? *subject : std::string();
    };
    backend.user_query_value = [demo = demo.get()](const std::string& user, const std::string& query) {
        return demo->accountOf(user).queryValue(query).value_or(nlohmann::json());
    };
    backend.apply_mutation =
        [demo = demo.get(), periods = std::weak_ptr(demo->periods_)](
            const std::string& user, const std::string& function,
            const nlohmann::json& arguments) -> std::expected<test::FakeDeployment::Backend::Applied, std::string> {
        DemoAccount& records = demo->accountOf(user);
        auto changed = records.runMutation(function, arguments);
        if (!changed) return std::unexpected(std::move(changed.error()));
        if (const auto timer = periods.lock(); timer && !changed->empty()) timer->rearmSoon();
        return test::FakeDeployment::Backend::Applied{.result = nullptr, .changed_values = valuesOf(records, *changed)};
    };
    demo->server_ = test::FakeDeployment::start(test::FakeDeployment::Transport::Plain,
                                                test::TestCertificateAuthority::loopback_names, port);
    demo->server_->serve(std::move(backend));
    demo->server_->admit_only_local_clients();
    demo->server_->keep_no_records();
    demo->server_->send_heartbeats();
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
    server_->change_user_records(std::string(subject), [&] {
        DemoAccount& account = accountOf(subject);
        return valuesOf(account, account.completeWebOnboarding());
    });
}

}  // namespace tidewell::localdeployment
