#pragma once

namespace tidewell::platform {

// Whether the process at the other end of a connected Unix socket runs as this
// process's user, by the credentials the kernel recorded when it connected
// (SO_PEERCRED), which the peer cannot forge. False when they cannot be read.
bool isSameUserPeer(int socketDescriptor);

}  // namespace tidewell::platform
