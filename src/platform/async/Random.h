#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tidewell::platform {

// Uniformly distributed 32-bit values from a per-thread generator seeded by the
// operating system; cheap enough to call on every loop iteration.
std::uint32_t randomU32();

// Fills `bytes` from the operating system's entropy source.
void fillRandomBytes(std::span<std::byte> bytes);

}  // namespace tidewell::platform
