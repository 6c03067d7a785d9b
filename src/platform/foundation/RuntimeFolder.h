#pragma once

#include "platform/foundation/StandardDirectories.h"
#include "platform/foundation/StorageError.h"

#include <expected>
#include <filesystem>

namespace tidewell::platform {

// The app's folder for sockets and per-run files: "tidewell" inside
// $XDG_RUNTIME_DIR. Without a desktop session that variable is unset, and the
// folder is "tidewell-<uid>" in the temporary folder instead, as the XDG rules
// allow. Others must not reach what lies in it, so it is created for the
// owner only, and an existing one is accepted only when it is a real folder
// (not a link) owned by this user with no access for anyone else.
std::expected<std::filesystem::path, StorageError> ensureRuntimeFolder(const StandardDirectories& directories);

}  // namespace tidewell::platform
