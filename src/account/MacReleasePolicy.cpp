/*
 * Decides from a release policy whether this build is current, has an update available or must
 * update, and converts the policy to and from JSON. Build numbers are parsed strictly by
 * wholeBuildNumber. A build that fails to parse, or a policy without both archive fields holding
 * text, leaves the app reported as current.
 */
#include "account/MacReleasePolicy.h"

#include "platform/foundation/UnicodeText.h"

#include <limits>

namespace tidewell {

namespace {

// Text made only of whitespace and newlines counts as absent.
bool holdsText(const std::optional<std::string>& field) {
    return field && !platform::trimmingWhitespaceAndNewlines(*field).empty();
}

}  // namespace

std::optional<std::int64_t> wholeBuildNumber(std::string_view text) {
    bool negative = false;
    // One leading sign is allowed: +12 and -12 parse, while + alone and 1.2 do not.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a negative number so that the minimum itself fits.
    constexpr std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (const char character : text) {
        if (character < '0' || character > '9') return std::nullopt;
        const int digit = character - '0';
        // The bound is checked before multiplying. With value -922337203685477580 and digit 8,
        // (minimum+8)/10 equals value, so the minimum itself is reached; digit 9 puts value below
        // the bound and returns nullopt.
        if (value < (minimum + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The minimum has no positive counterpart, so 9223372036854775808 without a minus sign is
    // rejected.
    if (value == minimum) return std::nullopt;
    return -value;
}

bool MacReleasePolicy::hasUpdateArchive() const {
    return holdsText(bytes) && holdsText(archiveSignature);
}

MacUpdateState MacReleasePolicy::updateState(std::string_view currentBuild, bool canStartUpdater) const {
    if (!canStartUpdater || !hasUpdateArchive()) return MacUpdateState::current;
    const auto current = wholeBuildNumber(currentBuild);
    const auto latest = wholeBuildNumber(latestBuild);
    const auto minimum = wholeBuildNumber(minimumSupportedBuild);
    if (!current || !latest || !minimum) return MacUpdateState::current;
    // Being below the minimum takes precedence over being behind latest: with minimum 7 and latest
    // 9, current 5 gives required and current 8 gives available.
    if (*current < *minimum) return MacUpdateState::required;
    if (*current < *latest) return MacUpdateState::available;
    return MacUpdateState::current;
}

MacReleasePolicy MacReleasePolicy::fromJsonObject(platform::JsonObjectDecoder& object) {
    MacReleasePolicy policy;
    policy.latestVersion = object.required<std::string>("latestVersion");
    policy.latestBuild = object.required<std::string>("latestBuild");
    policy.generatedAt = object.optional<std::string>("generatedAt");
    policy.bytes = object.optional<std::string>("bytes");
    policy.archiveSignature = object.optional<std::string>("sparkleSignature");
    policy.minimumSupportedBuild = object.required<std::string>("minimumSupportedBuild");
    policy.updateMessage = object.required<std::string>("updateMessage");
    return policy;
}

nlohmann::ordered_json MacReleasePolicy::toJson() const {
    nlohmann::ordered_json object{{"latestVersion", latestVersion}, {"latestBuild", latestBuild}};
    // Optional fields are written only when set, and ordered_json keeps insertion order, so the
    // keys come out in the order fromJsonObject reads them.
    if (generatedAt) object["generatedAt"] = *generatedAt;
    if (bytes) object["bytes"] = *bytes;
    if (archiveSignature) object["sparkleSignature"] = *archiveSignature;
    object["minimumSupportedBuild"] = minimumSupportedBuild;
    object["updateMessage"] = updateMessage;
    return object;
}

}  // namespace tidewell
