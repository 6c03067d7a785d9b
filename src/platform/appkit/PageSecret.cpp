/*
 * Makes the per-run page secret from 32 random bytes, each written as two lowercase hex digits,
 * high half first (byte 0xa7 becomes "a7", 64 characters in all). It checks candidates with a
 * length test, then a constant-time byte compare.
 */
#include "platform/appkit/PageSecret.h"

#include "platform/async/Random.h"

#include <openssl/crypto.h>

#include <array>
#include <cstddef>
#include <span>

namespace tidewell::platform {

PageSecret PageSecret::generate() {
    std::array<unsigned char, 32> bytes{};
    fillRandomBytes(std::as_writable_bytes(std::span(bytes)));
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return PageSecret(std::move(text));
}

bool PageSecret::matches(std::string_view candidate) const {
    if (candidate.size() != text_.size()) return false;
    return CRYPTO_memcmp(text_.data(), candidate.data(), text_.size()) == 0;
}

}  // namespace tidewell::platform
