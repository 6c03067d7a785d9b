#pragma once

#include "sync/protocol/Json.h"
#include "sync/protocol/ProtocolError.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tidewell::sync {

// Typed reads of the fields of protocol objects, failing with the reader's
// descriptions (sync/protocol/JsonReader.h).

// The value under `key` of an object, or the missing-field error.
ProtocolResult<const Json*> required_field(const Json& object, std::string_view key);

// A JSON integer from 0 to 4294967295.
ProtocolResult<std::uint32_t> read_u32(const Json& value);

ProtocolResult<std::string_view> read_string(const Json& value);

// An array of the wrong length, e.g. "invalid length 2, expected struct X with 3 elements".
ProtocolError invalid_length_error(std::size_t length, std::string_view expected);

}  // namespace tidewell::sync
