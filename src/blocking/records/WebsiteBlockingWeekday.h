/*
 * Declares the weekday enumeration and its name mapping. Its order, Monday first and Sunday last,
 * is relied on: routine labels list days in the array's order and index a Monday-to-Sunday
 * abbreviation table by each enumerator's value.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tidewell {

enum class WebsiteBlockingWeekday { monday, tuesday, wednesday, thursday, friday, saturday, sunday };

inline constexpr std::array allWebsiteBlockingWeekdays{
    WebsiteBlockingWeekday::monday,   WebsiteBlockingWeekday::tuesday, WebsiteBlockingWeekday::wednesday,
    WebsiteBlockingWeekday::thursday, WebsiteBlockingWeekday::friday,  WebsiteBlockingWeekday::saturday,
    WebsiteBlockingWeekday::sunday,
};

std::string_view rawValue(WebsiteBlockingWeekday weekday);
std::optional<WebsiteBlockingWeekday> fromRawValue(std::type_identity<WebsiteBlockingWeekday>, std::string_view text);

}  // namespace tidewell
