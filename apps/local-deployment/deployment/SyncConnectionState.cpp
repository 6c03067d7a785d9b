#include "deployment/SyncConnectionState.h"

#include "deployment/SyncMessages.h"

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
        if (!change.added_path) {
            queries_.erase(change.query_id);
            modifications.push_back(json{{"type", "QueryRemoved"}, {"queryId", change.query_id}});
            continue;
        }
        const auto& [place, inserted] = queries_.insert_or_assign(change.query_id, std::move(*change.added_path));
        if (auto modification = added(change.query_id, place->second))
            modifications.push_back(std::move(*modification));
    }
    return modifications;
}

void SyncConnectionState::authenticate(const json& message) {
    asked_identity_ = whole_number_member(message, "baseVersion") + 1;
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
