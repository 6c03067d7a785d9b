#pragma once

#include "sync/protocol/ProtocolError.h"

#include <string_view>

namespace tidewell::sync {

// At most 1024 bytes of printable ASCII (space included), empty allowed, not
// starting with "$", which is reserved.
ProtocolResult<void> check_valid_field_name(std::string_view text);
bool is_valid_field_name(std::string_view text);

}  // namespace tidewell::sync
