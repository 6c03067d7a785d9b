/*
 * Mints and checks HS256 JSON Web Tokens that name a demo user, and signs and checks cookie
 * values, all with one 256-bit HMAC key per minter. The key is either fresh random bytes or base64
 * text kept in a file and reused while it stays readable. Every signature is HMAC-SHA256 over a
 * purpose label, a colon and the message, so the same key serves both uses without their
 * signatures matching each other. Checks compare the signature first and read any JSON only after
 * it matches.
 */
#include "DemoToken.h"

#include "platform/async/Random.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/OwnedFile.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>

namespace tidewell::localdeployment {

namespace {

std::string base64url(std::string_view bytes) {
    return platform::encodeBase64URL(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// HMAC signals failure by returning null; the digest buffer fits the largest digest, and `length`
// reports the bytes used, 32 for SHA-256.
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

// Each use of the key signs under its own label, so a cookie's signature never passes for a token's.
constexpr std::string_view tokenPurpose = "token";
constexpr std::string_view cookiePurpose = "cookie";

std::optional<std::string> fromBase64url(std::string_view text) {
    const auto bytes = platform::decodeBase64URL(text);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// A part that is not base64url, or not JSON, yields a non-object value (parsing here throws
// nothing), which every caller rejects.
nlohmann::json jsonOfPart(std::string_view part) {
    const auto bytes = fromBase64url(part);
    if (!bytes) return nlohmann::json();
    return nlohmann::json::parse(*bytes, nullptr, false);
}

// Unequal lengths return at once; equal lengths go through CRYPTO_memcmp, whose time does not
// depend on where the bytes differ.
bool sameText(std::string_view left, std::string_view right) {
    return left.size() == right.size() && CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

constexpr std::size_t signingKeySize = 32;

std::string newSigningKey() {
    std::string key(signingKeySize, '\0');
    platform::fillRandomBytes(std::as_writable_bytes(std::span(key)));
    return key;
}

// Anything but exactly 32 decoded bytes is refused, and the message goes back to the file reader
// as the reason.
std::expected<std::string, std::string> decodeSigningKey(std::string_view text) {
    const auto key = platform::decodeBase64(text);
    if (!key) return std::unexpected(key.error().description());
    if (key->size() != signingKeySize) return std::unexpected("not a signing key of 256 bits");
    return std::string(key->begin(), key->end());
}

}  // namespace

DemoTokenMinter::DemoTokenMinter(std::string issuer) : DemoTokenMinter(std::move(issuer), newSigningKey()) {}

DemoTokenMinter::DemoTokenMinter(std::string issuer, std::string signingKey)
    : issuer_(std::move(issuer)),
      signingKey_(std::move(signingKey)) {}

DemoTokenMinter DemoTokenMinter::withKeyKeptAt(std::string issuer, const std::filesystem::path& keyFile,
                                               std::chrono::system_clock::time_point now,
                                               const platform::Logger& logger) {
    // Far more than the key's text; anything else in its place is set aside.
    constexpr std::size_t maximumKeyFileSize = 4096;
    const auto file = platform::OwnedFile::regularOfAtMost(keyFile, maximumKeyFileSize);
    platform::OwnedFileContents<std::string> kept =
        file.readKeepingUnreadable<std::string>(decodeSigningKey, now, logger);
    // A readable, well-formed kept key wins; otherwise a new one is made and, when the file may be
    // written, stored as base64 for later runs.
    if (kept.value) return DemoTokenMinter(std::move(issuer), std::move(*kept.value));
    std::string key = newSigningKey();
    if (kept.writeBlocker) {
        logger.error("The demo's signing key holds for this run only: {}",
                     platform::Public{kept.writeBlocker->description});
    } else if (auto written = file.write(
                   platform::encodeBase64(std::span(reinterpret_cast<const std::uint8_t*>(key.data()), key.size())));
               !written) {
        logger.error("Could not keep the demo's signing key: {}", platform::Public{written.error().description});
    }
    return DemoTokenMinter(std::move(issuer), std::move(key));
}

// For example, purpose "token" and message "h.p" sign the text "token:h.p", and the digest comes
// back as base64url.
std::string DemoTokenMinter::signature(std::string_view purpose, std::string_view message) const {
    return base64url(hmacSha256(signingKey_, std::string(purpose) + ":" + std::string(message)));
}

// `exp` is `now` plus `lifetime`, both in whole epoch seconds.
std::string DemoTokenMinter::mint(std::chrono::system_clock::time_point now, const DemoUser& user) const {
    const nlohmann::json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    const nlohmann::json payload = {{"iss", issuer_},           {"sub", user.subject},
                                    {"iat", epochSeconds(now)}, {"exp", epochSeconds(now + lifetime)},
                                    {"name", user.name},        {"email", user.email}};
    const std::string signedPart = base64url(header.dump()) + "." + base64url(payload.dump());
    return signedPart + "." + signature(tokenPurpose, signedPart);
}

std::optional<std::string> DemoTokenMinter::verifiedSubject(std::string_view token,
                                                            std::chrono::system_clock::time_point now) const {
    const auto first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = token.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    // The header, the dot and the payload together are the exact text `mint` signed; anything
    // after the second dot, further dots included, must equal the signature.
    const std::string_view signedPart = token.substr(0, second);
    if (!sameText(token.substr(second + 1), signature(tokenPurpose, signedPart))) return std::nullopt;
    // Signed by us, so only "HS256" can stand here; checked all the same, as a verifier must.
    const nlohmann::json header = jsonOfPart(token.substr(0, first));
    if (!header.is_object() || header.value("alg", "") != "HS256") return std::nullopt;
    const nlohmann::json claims = jsonOfPart(token.substr(first + 1, second - first - 1));
    if (!claims.is_object() || claims.value("iss", "") != issuer_) return std::nullopt;
    const auto expiry = claims.find("exp");
    // The expiry must be an integer strictly after now: with `exp` 1000, a check at second 1000
    // already fails.
    if (expiry == claims.end() || !expiry->is_number_integer() || expiry->get<std::int64_t>() <= epochSeconds(now))
        return std::nullopt;
    const auto subject = claims.find("sub");
    if (subject == claims.end() || !subject->is_string()) return std::nullopt;
    return subject->get<std::string>();
}

// The signature follows the last dot, so a value that holds dots still round-trips: "a.b" becomes
// "a.b.<signature>".
std::string DemoTokenMinter::signCookie(std::string_view value) const {
    return std::string(value) + "." + signature(cookiePurpose, value);
}

std::optional<std::string> DemoTokenMinter::verifiedCookie(std::string_view signedValue) const {
    // Splitting at the last dot matches `signCookie`, since the base64url signature itself holds
    // no dot.
    const auto dot = signedValue.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view value = signedValue.substr(0, dot);
    if (!sameText(signedValue.substr(dot + 1), signature(cookiePurpose, value))) return std::nullopt;
    return std::string(value);
}

}  // namespace tidewell::localdeployment
