/*
 * Checks a connected Unix socket's peer credentials against this process's effective user id.
 */
#include "platform/foundation/UnixSocketPeer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace tidewell::platform {

bool isSameUserPeer(int socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    // A length other than the full struct means the credentials were not all filled in, so the
    // answer is false.
    return length == sizeof credentials && credentials.uid == ::geteuid();
}

}  // namespace tidewell::platform
