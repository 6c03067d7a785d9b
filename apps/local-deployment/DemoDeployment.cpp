#include "DemoDeployment.h"

#include "DemoToken.h"
#include "ListenFailure.h"
#include "platform/async/RunElsewhere.h"
#include "platform/async/SharedExecutor.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

namespace tidewell::localdeployment {

namespace {

std::map<std::string, std::string> textsOf(const DemoAccount& account, const std::vector<std::string>& queries) {
    std::map<std::string, std::string> texts;
    for (const std::string& query : queries) texts[query] = *account.queryText(query);
    return texts;
}

// Writes `file` on the shared pool, so that a large account's write holds up
// no other client, and tells `written` back on the caller's thread.
boost::asio::awaitable<void> writtenElsewhere(AccountFileText file, DemoAccountWriter::Written written) {
    written(co_await platform::runElsewhere(
        platform::sharedExecutor(),
        [](AccountFileText text) -> boost::asio::awaitable<std::expected<void, platform::StorageError>> {
            co_return text.write();
        }(std::move(file))));
}

}  // namespace

// Wakes at the earliest end of a running period, on the main actor, and
// moves the ended sessions on. A mutation may move an end, so each one sets it
// again, once its answer has gone. A move that could not be kept is tried
// again a while later, or at the next change that is kept.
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
    // Long enough that a full disk costs no more than a failed write now and then.
    static constexpr platform::Clock::Duration retryDelay = std::chrono::seconds(15);

    // The moves of one rearming, each user's after the changes before it.
    struct Round {
        std::size_t waiting = std::size(demoUsers);
        bool failed = false;
    };

    void rearm() {
        wake_.reset();
        latest_ = std::make_shared<Round>();
        for (const DemoUser& user : demoUsers) {
            demo_.writerOf(user.subject)
                .submit(
                    [](DemoAccount& account) -> DemoAccountWriter::Outcome { return account.stageMoveOnEndedPeriod(); },
                    [weak = weak_from_this(), round = latest_,
                     subject = std::string(user.subject)](DemoAccountWriter::Outcome outcome) {
                        if (const auto timer = weak.lock()) timer->moved(*round, subject, outcome);
                    });
        }
    }

    void moved(Round& round, const std::string& subject, const DemoAccountWriter::Outcome& outcome) {
        if (outcome) {
            demo_.server_->publish(subject, textsOf(demo_.accountOf(subject), *outcome));
        } else {
            round.failed = true;
        }
        if (--round.waiting > 0 || &round != latest_.get()) return;
        std::optional<platform::Clock::TimePoint> next;
        for (const DemoUser& user : demoUsers) {
            const auto end = demo_.accountOf(user.subject).nextPeriodEnd();
            if (end && (!next || *end < *next)) next = end;
        }
        if (!next) return;
        auto delay = *next - clock_.now();
        if (delay <= platform::Clock::Duration::zero()) {
            // Ended periods were moved on above: an end still past is one whose
            // move could not be kept, and a timer set for it would wake at once,
            // again and again. A failed move is tried again later; anything
            // else waits for the next change.
            if (!round.failed) return;
            delay = retryDelay;
        }
        wake_ = clock_.schedule(delay, [weak = weak_from_this()] {
            if (const auto timer = weak.lock()) timer->rearm();
        });
    }

    DemoDeployment& demo_;
    platform::MainActor& mainActor_;
    platform::Clock& clock_;
    std::shared_ptr<Round> latest_;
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
    const auto writeElsewhere = [&mainActor](AccountFileText file, DemoAccountWriter::Written written) {
        mainActor.spawn(writtenElsewhere(std::move(file), std::move(written)));
    };
    demo->writer_ = DemoAccountWriter::create(*demo->account_, writeElsewhere);
    demo->newUserWriter_ = DemoAccountWriter::create(*demo->newUserAccount_, writeElsewhere);
    demo->periods_ = std::make_shared<PeriodTimer>(*demo, mainActor, clock);
    DemoSyncServer::Backend backend;
    // Users are told apart by whose records they read, so that a change reaches everyone who reads them.
    backend.userOfToken = [minter = std::move(minter), &clock](const std::string& token) {
        const auto subject = minter->verifiedSubject(token, clock.now());
        const bool isDemoUser =
            subject && std::ranges::any_of(demoUsers, [&](const DemoUser& user) { return user.subject == *subject; });
        return isDemoUser ? *subject : std::string();
    };
    backend.queryText = [demo = demo.get()](const std::string& user, const std::string& query) {
        return demo->accountOf(user).queryText(query).value_or("null");
    };
    backend.runMutation = [demo = demo.get(), periods = std::weak_ptr(demo->periods_)](
                              const std::string& user, const std::string& function, const nlohmann::json& arguments,
                              std::function<void(DemoSyncServer::Backend::MutationOutcome)> done) {
        demo->writerOf(user).submit(
            [function, arguments](DemoAccount& records) { return records.stageMutation(function, arguments); },
            [demo, user, periods, done = std::move(done)](DemoAccountWriter::Outcome changed) {
                if (!changed) return done(std::unexpected(std::move(changed.error())));
                if (const auto timer = periods.lock(); timer && !changed->empty()) timer->rearmSoon();
                done(textsOf(demo->accountOf(user), *changed));
            });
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

DemoAccountWriter& DemoDeployment::writerOf(std::string_view subject) const {
    return subject == newDemoUser.subject ? *newUserWriter_ : *writer_;
}

void DemoDeployment::completeWebOnboarding(std::string_view subject) {
    writerOf(subject).submit(
        [](DemoAccount& account) -> DemoAccountWriter::Outcome { return account.stageWebOnboarding(); },
        [this, user = std::string(subject)](DemoAccountWriter::Outcome changed) {
            // One that could not be kept is logged by the writer, and shown to no one.
            if (changed) server_->publish(user, textsOf(accountOf(user), *changed));
        });
}

}  // namespace tidewell::localdeployment
