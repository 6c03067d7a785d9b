/*
 * Checks that isSameUserPeer accepts one end of a socket pair made by this process, and rejects a
 * pipe end and the invalid descriptor -1.
 */
#include "platform/foundation/UnixSocketPeer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

TEST(UnixSocketPeerTest, SameUserPeerIsAcceptedAndAnythingUnreadableIsNot) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(isSameUserPeer(pair[0]));
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // A pipe end is not a socket and has no peer to ask about, so the check must answer false
    // rather than fail open.
    EXPECT_FALSE(isSameUserPeer(pipeEnds[0]));
    EXPECT_FALSE(isSameUserPeer(-1));
    for (int descriptor : {pair[0], pair[1], pipeEnds[0], pipeEnds[1]}) ::close(descriptor);
}

}  // namespace
}  // namespace tidewell::platform
