#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace tidewell::sync {

// The number of a query in the client's query set.
struct QueryId {
    std::uint32_t value = 0;

    std::string to_string() const { return std::to_string(value); }

    friend auto operator<=>(const QueryId&, const QueryId&) = default;
};

}  // namespace tidewell::sync
