#pragma once

#include "platform/foundation/StorageError.h"

#include <string>

namespace tidewell::localdeployment {

// Why a change could not be kept, in the words a failed mutation gives the
// user: "Could not keep the change: no space left on the device".
std::string keepFailureMessage(const platform::StorageError& error);

}  // namespace tidewell::localdeployment
