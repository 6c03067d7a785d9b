#include "platform/foundation/LocalizedDateFormat.h"

#include "platform/foundation/PosixLocale.h"
#include "platform/foundation/TimeZoneProvider.h"

#include <date/tz.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>

namespace tidewell::platform {

struct LocalizedDateFormat::Formatter {
    std::unique_ptr<icu::DateFormat> format;
};

LocalizedDateFormat LocalizedDateFormat::current() {
    const date::time_zone* zone = TimeZoneProvider::current();
    // Without any tz database the machine has no zone rules to show times in.
    if (zone == nullptr) std::abort();
    return LocalizedDateFormat(posixLocale(SystemProcessEnvironment{}, "LC_TIME"), *zone);
}

LocalizedDateFormat::LocalizedDateFormat(std::string_view localeIdentifier, const date::time_zone& zone)
    : formatter_(std::make_unique<Formatter>()),
      zone_(&zone) {
    std::string name = icuLocaleName(localeIdentifier);
    // ICU's root dates read "2026 M03 3"; a C or POSIX locale means plain English.
    if (name == "root") name = "en_US_POSIX";
    formatter_->format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort,
                                                                     icu::Locale(name.c_str())));
    if (!formatter_->format) {
        formatter_->format.reset(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale::getRoot()));
    }
}

LocalizedDateFormat::~LocalizedDateFormat() = default;
LocalizedDateFormat::LocalizedDateFormat(LocalizedDateFormat&&) noexcept = default;
LocalizedDateFormat& LocalizedDateFormat::operator=(LocalizedDateFormat&&) noexcept = default;

std::string LocalizedDateFormat::abbreviatedDateShortTime(Instant instant) const {
    // The system's tz database gives the offset, so times agree with the rest
    // of the app rather than with ICU's own copy of the zone rules.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(instant);
    const auto offset = zone_->get_info(date::sys_seconds(seconds.time_since_epoch())).offset;
    formatter_->format->adoptTimeZone(new icu::SimpleTimeZone(
        static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(offset).count()),
        icu::UnicodeString::fromUTF8(zone_->name())));
    const double milliseconds = std::floor(instant.time_since_epoch().count() * 1000.0);
    icu::UnicodeString text;
    formatter_->format->format(milliseconds, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace tidewell::platform
