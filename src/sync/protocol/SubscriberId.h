#pragma once

#include "sync/protocol/QueryId.h"

#include <compare>
#include <cstdint>

namespace tidewell::sync {

// One subscriber of a query; the ordinal tells subscribers of the same query apart.
struct SubscriberId {
    QueryId query_id;
    std::uint64_t ordinal = 0;

    friend auto operator<=>(const SubscriberId&, const SubscriberId&) = default;
};

}  // namespace tidewell::sync
