#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::platform {

// A 128-bit universally unique identifier (RFC 9562).
class Uuid final {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // A random version-4 UUID from the operating system's entropy source.
    static Uuid random();

    // Accepts the hyphenated form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in
    // either case; anything else is no UUID.
    static std::optional<Uuid> parse(std::string_view text);

    constexpr Uuid() = default;
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    const Bytes& bytes() const { return bytes_; }
    int version() const { return bytes_[6] >> 4; }

    // Lower-case hyphenated form.
    std::string text() const;

    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

}  // namespace tidewell::platform
