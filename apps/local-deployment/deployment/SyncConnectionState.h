#pragma once

#include "deployment/TransitionText.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::deployment {

// One client's live queries and where its state stands, as a server of the
// sync protocol keeps them: the client asks for a query set and an identity
// by version, and each transition moves the state to what it last asked for.
class SyncConnectionState final {
public:
    struct Version {
        std::uint32_t query_set = 0;
        std::uint32_t identity = 0;
        std::uint64_t ts = 0;
    };

    // How the server answers a query just added: with its value or failure,
    // if it has one for the client yet, and whether the query is kept (a
    // function the server does not have is answered and forgotten).
    struct Answer {
        std::optional<ModificationText> modification;
        bool kept = true;
    };
    using AddedQuery = std::function<Answer(std::uint32_t query_id, const std::string& path)>;

    // Applies a "ModifyQuerySet" message; returns the modifications of the
    // transition that answers it. A query identifier named more than once in
    // the message is answered once, for its last change there. Throws a JSON
    // error or `UnusableMessage`, having changed and answered nothing, for a
    // message not in the protocol's form (a modification that neither adds
    // nor removes, say), and `OverLimit` for one that would leave the client
    // more than `maximum_queries` queries, counting those it adds that are
    // not kept.
    std::vector<ModificationText> change_query_set(const nlohmann::json& message, std::size_t maximum_queries,
                                                   const AddedQuery& added);
    // Applies an accepted "Authenticate" message: the next transition moves
    // the identity past its base version. Throws as above, also for the
    // largest base version, past which the identity has no number.
    void authenticate(const nlohmann::json& message);

    // A transition from the state the client has to the one it last asked
    // for, at server timestamp `ts`, with `modifications`.
    TransitionText transition(std::vector<ModificationText> modifications, std::uint64_t ts);

    // Function path (as `function_path` gives it) by query identifier.
    const std::map<std::uint32_t, std::string>& queries() const { return queries_; }
    // The bytes of the queries' paths, which the server keeps for the client.
    std::size_t held_bytes() const { return held_bytes_; }

private:
    void forget(std::uint32_t query_id);

    Version version_;
    std::uint32_t asked_query_set_ = 0;
    std::uint32_t asked_identity_ = 0;
    std::map<std::uint32_t, std::string> queries_;
    std::size_t held_bytes_ = 0;
};

}  // namespace tidewell::deployment
