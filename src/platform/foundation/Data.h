#pragma once

#include <cstdint>
#include <vector>

namespace tidewell::platform {

// Raw bytes, as stored data values and bookmark data hold them.
using Data = std::vector<std::uint8_t>;

}  // namespace tidewell::platform
