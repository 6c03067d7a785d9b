#pragma once

#include <nlohmann/json.hpp>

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

    // Gives the modification that answers a query just added, if the server
    // has its value for the client yet.
    using AddedQuery = std::function<std::optional<nlohmann::json>(std::uint32_t query_id, const std::string& path)>;

    // Applies a "ModifyQuerySet" message; returns the modifications of the
    // transition that answers it. Throws a JSON error or `UnusableMessage`
    // for a message not in the protocol's form, having changed nothing.
    std::vector<nlohmann::json> change_query_set(const nlohmann::json& message, const AddedQuery& added);
    // Applies an accepted "Authenticate" message: the next transition moves
    // the identity past its base version. Throws as above.
    void authenticate(const nlohmann::json& message);

    // A transition from the state the client has to the one it last asked
    // for, at server timestamp `ts`, with `modifications`.
    nlohmann::json transition(std::vector<nlohmann::json> modifications, std::uint64_t ts);

    // Function path (as `function_path` gives it) by query identifier.
    const std::map<std::uint32_t, std::string>& queries() const { return queries_; }

private:
    Version version_;
    std::uint32_t asked_query_set_ = 0;
    std::uint32_t asked_identity_ = 0;
    std::map<std::uint32_t, std::string> queries_;
};

}  // namespace tidewell::deployment
