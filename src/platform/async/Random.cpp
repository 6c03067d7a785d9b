/*
 * Reads entropy with getrandom and uses it to seed one Mersenne Twister per thread, from which
 * randomU32 draws.
 */
#include "platform/async/Random.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <random>
#include <system_error>

namespace tidewell::platform {

void fillRandomBytes(std::span<std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t count = getrandom(bytes.data(), bytes.size(), 0);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        // getrandom may return fewer bytes than asked, so the loop carries on from where the last
        // read stopped.
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
}

namespace {

std::mt19937 makeSeededGenerator() {
    // The seed covers the generator's whole state: state_size 32-bit words, 624 for mt19937.
    std::array<std::uint32_t, std::mt19937::state_size> seedWords{};
    fillRandomBytes(std::as_writable_bytes(std::span(seedWords)));
    std::seed_seq seed(seedWords.begin(), seedWords.end());
    return std::mt19937(seed);
}

}  // namespace

std::uint32_t randomU32() {
    thread_local std::mt19937 generator = makeSeededGenerator();
    return static_cast<std::uint32_t>(generator());
}

}  // namespace tidewell::platform
