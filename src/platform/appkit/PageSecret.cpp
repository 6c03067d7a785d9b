#include "platform/appkit/PageSecret.h"

#include <openssl/crypto.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <stdexcept>
#include <system_error>

namespace tidewell::platform {

PageSecret PageSecret::generate() {
    std::array<unsigned char, 32> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const auto got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "no random bytes for the page secret");
        }
        filled += static_cast<std::size_t>(got);
    }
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
