/*
 * Keeps one client's query set and version for the sync protocol. `change_query_set` reads a whole
 * "ModifyQuerySet" message and checks the count it would leave against the limit. Only then does
 * it record the asked version and answer each change through the caller's `added` callback.
 * `authenticate` records the asked identity, and `transition` later moves `version_` to both asked
 * numbers and writes the transition. `forget` and the add path keep `queries_` and `held_bytes_`
 * in step.
 */
#include "deployment/SyncConnectionState.h"

#include "deployment/SyncMessages.h"

#include <limits>
#include <unordered_map>
#include <utility>

namespace tidewell::deployment {

using nlohmann::json;

namespace {

json to_json(const SyncConnectionState::Version& version) {
    return json{{"querySet", version.query_set}, {"identity", version.identity}, {"ts", timestamp_text(version.ts)}};
}

}  // namespace

std::vector<ModificationText> SyncConnectionState::change_query_set(const json& message, std::size_t maximum_queries,
                                                                    const AddedQuery& added) {
    const std::uint32_t new_version = whole_number_member(message, "newVersion");
    const json& changes = message.at("modifications");
    if (!changes.is_array()) throw UnusableMessage("\"modifications\" is not a list");
    // Read whole and counted before any of it is applied or answered, so that
    // a refused message changes nothing and costs no answer. A small message
    // may name one query many times: only the last change of each counts, as
    // each change of an identifier replaces the one before.
    struct Change {
        std::uint32_t query_id;
        std::optional<std::string> added_path;
    };
    std::vector<Change> read;
    std::unordered_map<std::uint32_t, std::size_t> place_of_query;
    for (const json& change : changes) {
        const auto query_id = whole_number_member(change, "queryId");
        const std::string& type = change.at("type").get_ref<const std::string&>();
        std::optional<std::string> added_path;
        if (type == "Add") {
            added_path = function_path(change.at("udfPath").get<std::string>());
        } else if (type != "Remove") {
            throw UnusableMessage("a query set modification neither adds nor removes");
        }
        // Each identifier keeps the place of its first change but takes its last change: "Add 5",
        // "Remove 5", "Add 7" gives `read` as [5 removed, 7 added].
        const auto [place, first] = place_of_query.try_emplace(query_id, read.size());
        if (first) {
            read.push_back({query_id, std::move(added_path)});
        } else {
            read[place->second].added_path = std::move(added_path);
        }
    }
    // Counts as if the changes were applied: an add of an identifier not held adds one, a removal
    // of a held one takes one, and re-adding a held one changes nothing. Holding 3 queries, "Add
    // 4" with "Remove 1" (where 4 is not held and 1 is) gives 3. Adds that `added` will not keep
    // still count, because their answers are not known yet.
    std::size_t query_count = queries_.size();
    for (const Change& change : read) {
        const bool held = queries_.contains(change.query_id);
        if (change.added_path && !held) ++query_count;
        if (!change.added_path && held) --query_count;
    }
    if (query_count > maximum_queries) throw OverLimit("more queries than the client may hold");
    asked_query_set_ = new_version;
    std::vector<ModificationText> modifications;
    for (Change& change : read) {
        // Any earlier path of the identifier is dropped first, so a re-add replaces it and
        // `held_bytes_` stays the sum of the paths held.
        forget(change.query_id);
        if (!change.added_path) {
            modifications.emplace_back(json{{"type", "QueryRemoved"}, {"queryId", change.query_id}});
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
    // Adding one to the largest 32-bit number would wrap to 0.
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

TransitionText SyncConnectionState::transition(std::vector<ModificationText> modifications, std::uint64_t ts) {
    // The start is where the previous transition ended, or all zeros before the first one.
    const Version start = version_;
    version_ = Version{asked_query_set_, asked_identity_, ts};
    return TransitionText(to_json(start), to_json(version_), modifications);
}

}  // namespace tidewell::deployment
