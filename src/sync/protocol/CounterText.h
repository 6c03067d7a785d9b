#pragma once

#include "sync/protocol/ProtocolError.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tidewell::sync {

// The wire form of a 64-bit counter: its 8 bytes, least significant first, in
// standard base64 with padding; always 12 characters ending in one "=".
std::string u64_to_string(std::uint64_t value);

// Fails with the base64 decoder's error, or "u64 must be 8 bytes".
ProtocolResult<std::uint64_t> string_to_u64(std::string_view text);

// As string_to_u64, with the caller's message for a text that holds other than 8 bytes.
ProtocolResult<std::uint64_t> string_to_u64(std::string_view text, std::string_view wrong_length_message);

}  // namespace tidewell::sync
