// Messages that any peer on the machine could send the local deployment's sync
// endpoint, one a line, handled as the endpoint handles them. Each ends in an
// answer or a close with a code and a short reason, never a crash. An answer
// is measured exactly before it is written, holds no more queries than
// allowed, and is JSON. A mutation among them runs against the demo account
// with whatever arguments it carries: it either names every query it changed
// (and may name one that reads a changed table yet kept its value), each of
// which still reads, or refuses and changes nothing.
#include "DemoAccount.h"
#include "deployment/MessageRefusal.h"
#include "deployment/SyncConnectionState.h"
#include "deployment/SyncMessages.h"
#include "deployment/TransitionText.h"
#include "platform/foundation/UnicodeText.h"
#include "support/fuzz/FuzzDriver.h"

#include "support/platform/async/ManualClock.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace tidewell::fuzzing {
namespace {

using deployment::ModificationText;
using localdeployment::DemoAccount;
using nlohmann::json;

constexpr std::size_t maximumQueries = 64;
constexpr std::size_t maximumCloseReasonBytes = 123;

// 2026-03-10T09:20:00Z.
const std::chrono::system_clock::time_point now{std::chrono::seconds(1'773'134'400)};

// Each also written, as an answer would be.
std::map<std::string, json> valuesOf(const DemoAccount& account) {
    std::map<std::string, json> values;
    for (const std::string& query : DemoAccount::queryNames()) {
        values[query] = *account.queryValue(query);
        require(json::accept(values[query].dump()), "a query's value is written as JSON");
    }
    return values;
}

void runMutation(DemoAccount& account, const json& message) {
    const std::string path = deployment::function_path(message.at("udfPath").get<std::string>());
    // The wire form carries the one argument object in an array.
    const json& args = message.at("args");
    const auto before = valuesOf(account);
    const auto changed = account.runMutation(path, args.is_array() && args.size() == 1 ? args[0] : args);
    const auto after = valuesOf(account);
    if (!changed) {
        require(!changed.error().empty(), "a refused mutation says why");
        require(after == before, "a refused mutation changes nothing");
        return;
    }
    for (const auto& [query, value] : after) {
        const bool named = std::ranges::find(*changed, query) != changed->end();
        require(named || value == before.at(query), "a mutation names every query it changed");
    }
}

struct Connection {
    deployment::SyncConnectionState state;
    std::uint64_t ts = 0;
};

deployment::Refusal handle(Connection& connection, DemoAccount& account, const json& message) {
    const std::string& type = message.at("type").get_ref<const std::string&>();
    std::vector<ModificationText> modifications;
    if (type == "ModifyQuerySet") {
        deployment::WrittenValues written;
        modifications = connection.state.change_query_set(
            message, maximumQueries,
            [&](std::uint32_t queryId, const std::string& path) -> deployment::SyncConnectionState::Answer {
                const auto value = account.queryValue(path);
                if (!value) {
                    const std::string failure = deployment::unknown_function(path);
                    require(platform::isValidUTF8(failure), "a failure quotes the path it names as text");
                    return {ModificationText(deployment::query_failed(queryId, failure)), false};
                }
                return {ModificationText::query_updated(queryId, written.text_of(path, [&] { return value->dump(); }))};
            });
    } else if (type == "Authenticate") {
        connection.state.authenticate(message);
    } else if (type == "Mutation") {
        deployment::whole_number_member(message, "requestId");
        runMutation(account, message);
    } else if (type != "Connect" && type != "Event") {
        return deployment::protocol_error("unknown message type");
    }
    const deployment::TransitionText transition =
        connection.state.transition(std::move(modifications), ++connection.ts);
    const std::string text = transition.text();
    require(text.size() == transition.size(), "a transition is measured as it is written");
    require(json::accept(text), "a transition is JSON");
    require(connection.state.queries().size() <= maximumQueries, "a connection holds no more queries than allowed");
    return std::nullopt;
}

}  // namespace

void fuzzOneInput(std::string_view input) {
    platform::ManualClock clock(now);
    const auto account = DemoAccount::startNew(clock, quietLogger());
    account->completeWebOnboarding();
    Connection connection;
    for (const std::string_view line : split(input, '\n')) {
        const json message = json::parse(line, nullptr, false);
        const auto refusal = deployment::refusal_of(message, [&] { return handle(connection, *account, message); });
        if (!refusal) continue;
        require(refusal->code == 1002 || refusal->code == 1008,
                "a refusal closes as a protocol error or a policy violation");
        require(!refusal->reason.empty() && refusal->reason.size() <= maximumCloseReasonBytes,
                "a refusal says why, within a close frame");
        require(json::accept(json(refusal->reason).dump()), "a close reason is text");
        connection = Connection{};  // the peer connects again
    }
}

}  // namespace tidewell::fuzzing
