#include "platform/foundation/Iso8601DateText.h"

#include <fmt/format.h>

namespace tidewell::platform {

namespace {

// Reads exactly `count` ASCII digits at `position`.
std::optional<int> digits(std::string_view text, std::size_t position, std::size_t count) {
    if (position + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t index = position; index < position + count; ++index) {
        const char character = text[index];
        if (character < '0' || character > '9') return std::nullopt;
        value = value * 10 + (character - '0');
    }
    return value;
}

bool hasAt(std::string_view text, std::size_t position, char expected) {
    return position < text.size() && text[position] == expected;
}

// The zone designator at the end of the text: "Z" or "+hh:mm"/"-hh:mm".
std::optional<std::chrono::minutes> zoneOffset(std::string_view designator) {
    if (designator == "Z") return std::chrono::minutes::zero();
    if (designator.size() != 6 || (designator[0] != '+' && designator[0] != '-') || designator[3] != ':') {
        return std::nullopt;
    }
    const auto hours = digits(designator, 1, 2);
    const auto minutes = digits(designator, 4, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    const std::chrono::minutes offset{*hours * 60 + *minutes};
    return designator[0] == '+' ? offset : -offset;
}

}  // namespace

std::string iso8601DateText(std::chrono::sys_seconds instant) {
    const auto day = std::chrono::floor<std::chrono::days>(instant);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss time{instant - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count());
}

std::optional<std::chrono::sys_seconds> instantFromIso8601DateText(std::string_view text) {
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || !hasAt(text, 4, '-') || !hasAt(text, 7, '-') ||
        !hasAt(text, 10, 'T') || !hasAt(text, 13, ':') || !hasAt(text, 16, ':')) {
        return std::nullopt;
    }
    const auto offset = zoneOffset(text.substr(19));
    if (!offset) return std::nullopt;

    const std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    const auto instant = std::chrono::sys_days{date} + std::chrono::hours{*hour} + std::chrono::minutes{*minute} +
                         std::chrono::seconds{*second} - *offset;
    // An offset can carry the moment past the four-digit years; such a date
    // could not be written back in this form, so it is refused on reading.
    const std::chrono::year utcYear =
        std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(instant)}.year();
    if (utcYear < std::chrono::year{0} || utcYear > std::chrono::year{9999}) return std::nullopt;
    return instant;
}

}  // namespace tidewell::platform
