#pragma once

#include "blocking/apps/BlockedApps.h"
#include "platform/foundation/StorageError.h"

#include <expected>
#include <string>
#include <string_view>

namespace tidewell {

// The selections file, "MacAppBlockingSelections.json": one object whose
// "blocklists" member maps each blocklist identifier to its applications.
// Written pretty-printed with sorted keys, dates as whole-second UTC ISO 8601
// and bookmark data as standard base64; absent members are left out.
namespace MacAppBlockingSelectionFile {

std::expected<std::string, platform::StorageError> encode(const SelectionsByBlocklistId& selections);

// Any fault, down to one bad record, fails the whole file; the error says what and where.
std::expected<SelectionsByBlocklistId, std::string> decode(std::string_view text);

}  // namespace MacAppBlockingSelectionFile

}  // namespace tidewell
