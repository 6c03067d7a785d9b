#include "DemoToken.h"

#include "platform/async/Random.h"
#include "platform/foundation/Base64.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>

namespace tidewell::localdeployment {

namespace {

std::string base64url(std::string_view bytes) {
    std::string text =
        platform::encodeBase64(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return text;
}

std::string hmacSha256(std::string_view key, std::string_view message) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data(), &length)) {
        throw std::runtime_error("HMAC-SHA256 failed");
    }
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

std::int64_t epochSeconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

DemoTokenMinter::DemoTokenMinter(std::string issuer) : issuer_(std::move(issuer)), signingKey_(32, '\0') {
    platform::fillRandomBytes(std::as_writable_bytes(std::span(signingKey_)));
}

std::string DemoTokenMinter::mint(std::chrono::system_clock::time_point now, const DemoUser& user) const {
    const nlohmann::json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const nlohmann::json payload = {{"iss", issuer_},           {"sub", user.subject},
                                    {"iat", epochSeconds(now)}, {"exp", epochSeconds(now + lifetime)},
                                    {"name", user.name},        {"email", user.email}};
    const std::string signedPart = base64url(header.dump()) + "." + base64url(payload.dump());
    return signedPart + "." + base64url(hmacSha256(signingKey_, signedPart));
}

std::optional<std::string> DemoTokenMinter::subjectOf(std::string_view token) {
    const auto first = token.find('.');
    const auto second = token.find('.', first == std::string_view::npos ? first : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
    std::string payload(token.substr(first + 1, second - first - 1));
    for (char& c : payload) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    while (payload.size() % 4 != 0) payload.push_back('=');
    const auto bytes = platform::decodeBase64(payload);
    if (!bytes) return std::nullopt;
    const auto claims = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string()) return std::nullopt;
    return claims["sub"].get<std::string>();
}

}  // namespace tidewell::localdeployment
