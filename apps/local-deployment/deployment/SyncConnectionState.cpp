#include "deployment/SyncConnectionState.h"

#include "deployment/SyncMessages.h"

#include <limits>
#include <utility>

namespace tidewell::deployment {

using nlohmann::json;

namespace {

json to_json(const SyncConnectionState::Version& version) {
    return json{{"querySet", version.query_set}, {"identity", version.identity}, {"ts", timestamp_text(version.ts)}};
}

}  // namespace

std::vector<json> SyncConnectionState::change_query_set(const json& message, const AddedQuery& added) {
    const std::uint32_t new_version = whole_number_member(message, "newVersion");
    const json& changes = message.at("modifications");
    if (!changes.is_array()) throw UnusableMessage("\"modifications\" is not a list");
    // Read whole before any of it is applied, so that a refused message changes nothing.
    struct Change {
        std::uint32_t query_id;
        std::optional<std::string> added_path;
    };
    std::vector<Change> read;
    for (const json& change : changes) {
        const auto query_id = whole_number_member(change, "queryId");
        if (change.at("type") == "Remove") {
            read.push_back({query_id, std::nullopt});
        } else {
            read.push_back({query_id, function_path(change.at("udfPath").get<std::string>())});
        }
    }
    asked_query_set_ = new_version;
    std::vector<json> modifications;
    for (Change& change : read) {
        forget(change.query_id);
        if (!change.added_path) {
            modifications.push_back(json{{"type", "QueryRemoved"}, {"queryId", change.query_id}});
            continue;
        }
        Answer answer = added(change.query_id, *change.added_path);
        if (answer.kept) {
            held_bytes_ += change.added_path->size();
            queries_.emplace(change.query_id, std::move(*change.added_path));
        }
        if (answer.modification) modifications.push_back(std::move(*answer.modification));
    }
    return modifications;
}

void SyncConnectionState::authenticate(const json& message) {
    const std::uint32_t base_version = whole_number_member(message, "baseVersion");
    if (base_version == std::numeric_limits<std::uint32_t>::max())
        throw UnusableMessage("\"baseVersion\" leaves the identity no next version");
    asked_identity_ = base_version + 1;
}

void SyncConnectionState::forget(std::uint32_t query_id) {
    if (const auto found = queries_.find(query_id); found != queries_.end()) {
        held_bytes_ -= found->second.size();
        queries_.erase(found);
    }
}

json SyncConnectionState::transition(std::vector<json> modifications, std::uint64_t ts) {
    const Version start = version_;
    version_ = Version{asked_query_set_, asked_identity_, ts};
    return json{{"type", "Transition"},
                {"startVersion", to_json(start)},
                {"endVersion", to_json(version_)},
                {"modifications", std::move(modifications)}};
}

}  // namespace tidewell::deployment
