#include "platform/foundation/Iso8601DateText.h"

#include <date/date.h>

#include <sstream>

namespace tidewell::platform {

namespace {

// Whether the text has the layout exactly: '9' stands for an ASCII digit, any
// other character for itself.
bool hasLayout(std::string_view text, std::string_view layout) {
    if (text.size() != layout.size()) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const bool digit = text[index] >= '0' && text[index] <= '9';
        if (layout[index] == '9' ? !digit : text[index] != layout[index]) return false;
    }
    return true;
}

// `date::parse` takes shorter fields and any offset, so the one layout read
// here, with a zone of "Z" or an offset within a day, is checked before it.
bool isInternetDateTime(std::string_view text) {
    constexpr std::string_view dateTime = "9999-99-99T99:99:99";
    if (text.size() <= dateTime.size() || !hasLayout(text.substr(0, dateTime.size()), dateTime)) return false;
    const std::string_view zone = text.substr(dateTime.size());
    if (zone == "Z") return true;
    return (hasLayout(zone, "+99:99") || hasLayout(zone, "-99:99")) && zone.substr(1, 2) <= "23" && zone[4] <= '5';
}

}  // namespace

std::string iso8601DateText(std::chrono::sys_seconds instant) {
    return date::format("%Y-%m-%dT%H:%M:%SZ", instant);
}

std::optional<std::chrono::sys_seconds> instantFromIso8601DateText(std::string_view text) {
    if (!isInternetDateTime(text)) return std::nullopt;
    std::istringstream stream{std::string(text)};
    std::chrono::sys_seconds instant;
    // date's parser converts the seconds it read before it checks that the read
    // succeeded, and drops the value when it did not; GCC 12 at -O3 warns of
    // that conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    stream >> date::parse(text.ends_with('Z') ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%dT%H:%M:%S%Ez", instant);
#pragma GCC diagnostic pop
    if (stream.fail()) return std::nullopt;
    // An offset can carry the moment past the four-digit years; such a date
    // could not be written back in this form, so it is refused on reading.
    const std::chrono::year utcYear =
        std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(instant)}.year();
    if (utcYear < std::chrono::year{0} || utcYear > std::chrono::year{9999}) return std::nullopt;
    return instant;
}

}  // namespace tidewell::platform
