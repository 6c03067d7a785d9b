/*
 * Runs the demo deployment's sync server in-process against one scripted peer, and after every
 * script line checks what that peer was sent. State builds two accounts, the deployment and its
 * server on a WakeCountingClock and a MainActor, then admits a RecordingSession through the
 * listener. run either advances the clock or passes a message through send, drains the main actor,
 * and calls check. check replays the recorded frames into the Peer's picture of its queries and
 * compares that picture, and any record snapshot, against the accounts. When the server has closed
 * or dropped the connection, check connects a fresh Peer.
 */
#include "fuzz/support/DemoDeploymentDriver.h"

#include "DemoDeployment.h"
#include "DemoSyncServer.h"
#include "DemoToken.h"
#include "deployment/DeploymentSession.h"
#include "deployment/SyncMessages.h"
#include "platform/async/MainActor.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/net/ListenerConnections.h"
#include "support/fuzz/FuzzDriver.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/async/VirtualMonotonicClock.h"

#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::fuzzing {
namespace {

using deployment::DeploymentSession;
using localdeployment::DemoAccount;
using nlohmann::json;

// Cap on how many query values a peer may hold; check() tests it after each Transition.
constexpr std::size_t maximumQueries = 64;
// A WebSocket close frame carries at most 125 payload bytes, and the status code takes 2 of them,
// which leaves 123 for the reason.
constexpr std::size_t maximumCloseReasonBytes = 123;
// Long enough to end any period a peer starts within the hour, short enough
// that the heartbeats it fires stay cheap.
constexpr std::int64_t longestStepSeconds = 3 * 60 * 60;

// 2026-03-10T09:20:00Z.
const std::chrono::system_clock::time_point start{std::chrono::seconds(1'773'134'400)};

// A timer that wakes more often than the heartbeats in the time moved on is
// spinning: it would hold the server's thread for ever.
class WakeCountingClock final : public platform::Clock {
public:
    TimePoint now() const override { return manual_.now(); }
    platform::Cancellable schedule(Duration delay, std::function<void()> action) override {
        // Each scheduled action is wrapped so that every firing counts against the budget the
        // latest advance() set; the lambda captures this, so the clock must outlive every timer it
        // schedules.
        return manual_.schedule(delay, [this, action = std::move(action)] {
            require(++wakes_ <= allowedWakes_, "a timer never wakes again without time moving on");
            action();
        });
    }

    // Resets the count and allows one wake per 15 seconds of the step plus 16 spare, before time
    // moves: a 60-second step allows 60/15 + 16 = 20 wakes, and a 3-hour step allows 720 + 16 =
    // 736.
    void advance(std::chrono::seconds step) {
        wakes_ = 0;
        allowedWakes_ = static_cast<std::size_t>(step / std::chrono::seconds(15)) + 16;
        manual_.advance(step);
    }

private:
    platform::ManualClock manual_{start};
    std::size_t wakes_ = 0;
    std::size_t allowedWakes_ = 0;
};

// The server's side of one WebSocket connection, as its peer would read it.
class RecordingSession final : public DeploymentSession {
public:
    // Once a Close is queued, every later outbound message, another Close included, is ignored, so
    // closing keeps the first close frame.
    void enqueue(Outbound outbound) override {
        if (closing) return;
        if (const auto* text = std::get_if<Text>(&outbound)) texts.push_back(text->text);
        if (auto* close = std::get_if<Close>(&outbound)) closing = std::move(*close);
        if (std::holds_alternative<Drop>(outbound)) dropped = true;
    }
    // Counts only the texts check() has not yet cleared; check() empties texts after every script
    // line.
    std::size_t queued_bytes() const override {
        std::size_t bytes = 0;
        for (const std::string& text : texts) bytes += text.size();
        return bytes;
    }
    void drop() override { dropped = true; }
    // Goes through enqueue, so it is recorded as a queued close and ignored after an earlier one.
    void end_with(Close close) override { enqueue(std::move(close)); }

    std::vector<std::string> texts;
    std::optional<Close> closing;
    bool dropped = false;
};

// What the peer knows of its connection.
struct Peer {
    // A fresh Peer{} brings a fresh session, so reconnecting discards every recorded frame and
    // flag of the old connection.
    std::shared_ptr<RecordingSession> session = std::make_shared<RecordingSession>();
    // Function path by query identifier, as the peer asked.
    std::map<std::uint32_t, std::string> paths;
    // The last value the server sent by query identifier.
    std::map<std::uint32_t, json> values;
    // Whose records it reads, once the server took its token.
    std::string user;
};

// Every query's value, by user.
using Values = std::map<std::string, std::map<std::string, json>>;

// Dereferences each value unchecked, so every name from queryNames() must have one.
std::map<std::string, json> valuesOf(const DemoAccount& account) {
    std::map<std::string, json> values;
    for (const std::string& query : DemoAccount::queryNames()) values[query] = *account.queryValue(query);
    return values;
}

}  // namespace

// Member order matters: later members are built from earlier ones and destroyed before them.
class DemoDeploymentDriver::State {
public:
    explicit State(const AccountOpener& openAccount) {
        // accounts_ keeps raw pointers taken before ownership moves into the deployment, so they
        // stay valid as long as deployment_ does.
        auto account = openAccount(clock_, quietLogger());
        auto newUserAccount = DemoAccount::startNew(clock_, quietLogger());
        accounts_ = {{std::string(localdeployment::setUpDemoUser.subject), account.get()},
                     {std::string(localdeployment::newDemoUser.subject), newUserAccount.get()}};
        // The factory builds the server without a listening socket and keeps a raw pointer to it
        // in server_, while the deployment keeps ownership; server_ is null until this factory
        // runs.
        deployment_ = localdeployment::DemoDeployment::startServing(
            std::move(account), std::move(newUserAccount), minter(), mainActor_, clock_,
            [this](localdeployment::DemoSyncServer::Backend backend) {
                auto made = localdeployment::DemoSyncServer::serveWithoutListening(clock_, std::move(backend));
                server_ = made.get();
                return made;
            });
        // The first peer is admitted before any script line, and the actor is drained so that
        // whatever accepting triggers has already run.
        connect();
        mainActor_.runUntilIdle();
    }

    // Ends the last peer's session before the members it relies on are destroyed.
    ~State() { server_->end(*peer_.session); }

    void run(std::string_view line) {
        if (line.starts_with('+')) {
            std::int64_t seconds = 0;
            // Parsing starts after the '+'; from_chars accepts '-', hence the negative check, and
            // it stops at the first non-digit, so "+30s" advances 30 seconds while "+" or "+x" is
            // ignored.
            const auto [end, error] = std::from_chars(line.data() + 1, line.data() + line.size(), seconds);
            if (error != std::errc() || seconds < 0) return;
            // Clamped to three hours: "+99999" moves the clock 10800 seconds.
            clock_.advance(std::chrono::seconds(std::min(seconds, longestStepSeconds)));
            mainActor_.runUntilIdle();
            // No snapshot is taken, since no peer message runs on a time step.
            check(std::nullopt);
            return;
        }
        // Invalid text yields a discarded value instead of throwing; the raw line is still sent to
        // the server below.
        json message = json::parse(line, nullptr, false);
        // Only these run mutations; the records are read only around them.
        const std::string type = message.is_object() ? message.value("type", json()).dump() : "";
        std::optional<Values> before;
        // The type is compared in dumped form, quotes included, so only the strings "Mutation" and
        // "Authenticate" take a snapshot; a numeric or missing type never does.
        if (type == R"("Mutation")" || type == R"("Authenticate")") before = snapshot();
        send(std::string(line), std::move(message));
        mainActor_.runUntilIdle();
        check(before);
    }

private:
    // One function-local minter serves every State, so the tokens send mints come from the same
    // minter the deployment was given.
    static std::shared_ptr<const localdeployment::DemoTokenMinter> minter() {
        static const auto shared =
            std::make_shared<const localdeployment::DemoTokenMinter>("https://issuer.tidewell.invalid");
        return shared;
    }

    // Replaces the peer wholesale: its paths, values and signed-in user all start empty.
    void connect() {
        peer_ = Peer{};
        // The listener's own standing for a connection rests on a socket of its own.
        int sockets[2];
        require(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) == 0, "a socket pair is had");
        // Only one end is admitted, and both descriptors are closed straight after; what follows
        // uses only the returned connection.
        const auto connection = listener_->admit(sockets[0]);
        ::close(sockets[0]);
        ::close(sockets[1]);
        server_->accept(peer_.session, platform::ListenerPeer(connection));
        connection_ = connection;
    }

    void send(std::string text, json message) {
        std::string signingIn;
        // Only an Authenticate of token type User whose string value is a demo user's subject is
        // rewritten; any other message reaches the server unchanged.
        if (message.is_object() && message.value("type", json()) == "Authenticate" &&
            message.value("tokenType", json()) == "User" && message.value("value", json()).is_string()) {
            const auto user = std::ranges::find_if(localdeployment::demoUsers, [&](const auto& demoUser) {
                return demoUser.subject == message["value"].get_ref<const std::string&>();
            });
            if (user != std::end(localdeployment::demoUsers)) {
                // The subject is swapped for a token minted at the current virtual time, and the
                // text is re-dumped so the server receives the token.
                message["value"] = minter()->mint(clock_.now(), *user);
                text = message.dump();
                signingIn = std::string(user->subject);
            }
        }
        // Any Authenticate resets the signed-in user, either to the subject just minted for or to
        // empty, which turns off the value checks in check().
        if (message.is_object() && message.value("type", json()) == "Authenticate") peer_.user = signingIn;
        // For each modification with an unsigned queryId, the last value is forgotten; the path is
        // recorded through function_path when udfPath is a string, and dropped otherwise.
        if (message.is_object() && message.value("type", json()) == "ModifyQuerySet" &&
            message.value("modifications", json()).is_array()) {
            for (const json& change : message["modifications"]) {
                // Modifications that are not objects or lack an unsigned queryId change nothing on
                // the peer's side, but they are still sent.
                if (!change.is_object() || !change.value("queryId", json()).is_number_unsigned()) continue;
                const auto queryId = change["queryId"].get<std::uint32_t>();
                peer_.values.erase(queryId);
                if (change.value("udfPath", json()).is_string())
                    peer_.paths[queryId] = deployment::function_path(change["udfPath"].get<std::string>());
                else
                    peer_.paths.erase(queryId);
            }
        }
        server_->receive(*peer_.session, text);
    }

    // One map of every query value per user, compared whole when a refused mutation must have left
    // the records alone.
    Values snapshot() const {
        Values values;
        for (const auto& [user, account] : accounts_) values[user] = valuesOf(*account);
        return values;
    }

    // `before` holds the records as they were before a message that may run mutations.
    void check(const std::optional<Values>& before) {
        bool mutationFailed = false;
        bool mutationSucceeded = false;
        // Replays every frame sent since the last check, in order, so the peer's values end as the
        // last Transition left them.
        for (const std::string& text : peer_.session->texts) {
            const json message = json::parse(text, nullptr, false);
            require(message.is_object(), "an answer is a JSON object");
            const std::string type = message.value("type", "");
            // A response without a success field counts as a failure.
            if (type == "MutationResponse")
                (message.value("success", false) ? mutationSucceeded : mutationFailed) = true;
            // An auth error signs the peer out, so its values are no longer compared with an
            // account.
            if (type == "AuthError") peer_.user.clear();
            // Only Transition frames change query values; the at() calls below expect queryId and
            // type on each modification.
            if (type != "Transition") continue;
            for (const json& change : message["modifications"]) {
                const auto queryId = change.at("queryId").get<std::uint32_t>();
                if (change.at("type") == "QueryUpdated")
                    peer_.values[queryId] = change.at("value");
                else
                    peer_.values.erase(queryId);
            }
            require(peer_.values.size() <= maximumQueries, "a connection holds no more queries than allowed");
        }
        // Cleared so that the next line sees only its own frames.
        peer_.session->texts.clear();
        // Checked only when every mutation response of this line failed; such a failure with no
        // snapshot taken fails the run.
        if (mutationFailed && !mutationSucceeded)
            require(before && snapshot() == *before, "a refused mutation changes nothing");
        if (const auto& close = peer_.session->closing) {
            require(close->code == 1002 || close->code == 1008 || close->code == 1011 || close->code == 1013,
                    "a refusal closes with the code of its kind");
            require(!close->reason.empty() && close->reason.size() <= maximumCloseReasonBytes,
                    "a refusal says why, within a close frame");
            require(platform::isValidUTF8(close->reason), "a close reason is text");
        }
        // After a close or a drop, the query checks below are skipped for this line.
        if (peer_.session->closing || peer_.session->dropped) {
            server_->end(*peer_.session);
            connect();  // the peer connects again
            mainActor_.runUntilIdle();
            return;
        }
        // A peer that is not signed in has no account to compare with.
        if (peer_.user.empty()) return;
        const DemoAccount& account = *accounts_.at(peer_.user);
        for (const auto& [queryId, value] : peer_.values) {
            const auto path = peer_.paths.find(queryId);
            // A query with no recorded path, or one the account does not answer, is skipped; every
            // other held value must equal the account's current one.
            const auto current = path == peer_.paths.end() ? std::nullopt : account.queryValue(path->second);
            require(!current || value == *current, "a signed-in peer sees its queries' current values");
        }
    }

    // Declared first so that it is destroyed last: timers capture it, and the accounts and server
    // read it.
    WakeCountingClock clock_;
    // Outlives the main actor, whose tasks may wait on it.
    platform::VirtualMonotonicClock deadlines_;
    platform::MainActor mainActor_;
    // Runs on the main actor's executor and deadlines_, with 16 unproven and 64 proven connections
    // allowed.
    std::shared_ptr<platform::ListenerConnections> listener_ = std::make_shared<platform::ListenerConnections>(
        mainActor_.context().get_executor(), deadlines_, platform::ListenerLimits{.unproven = 16, .proven = 64},
        quietLogger());
    // Owns both accounts and the server; server_ and accounts_ point into it.
    std::unique_ptr<localdeployment::DemoDeployment> deployment_;
    localdeployment::DemoSyncServer* server_ = nullptr;
    // Keyed by user subject, as peer_.user and snapshot() use it.
    std::map<std::string, const DemoAccount*> accounts_;
    Peer peer_;
    // Replaced by each connect(); holds the admitted connection for the current peer.
    std::shared_ptr<platform::ListenerPeer::Connection> connection_;
};

DemoDeploymentDriver::DemoDeploymentDriver(const AccountOpener& openAccount)
    : state_(std::make_unique<State>(openAccount)) {}

DemoDeploymentDriver::~DemoDeploymentDriver() = default;

void DemoDeploymentDriver::run(std::string_view line) {
    state_->run(line);
}

}  // namespace tidewell::fuzzing
