#pragma once

#include "platform/foundation/Instant.h"

#include <memory>
#include <string>
#include <string_view>

namespace date {
class time_zone;
}

namespace tidewell::platform {

// Dates shown to the user as a locale writes them: an abbreviated date and a
// short time, joined the locale's way ("Mar 3, 2026, 9:00 AM" in English).
class LocalizedDateFormat final {
public:
    // The process environment's locale (LC_ALL, else LC_TIME, else LANG) and the machine's zone.
    static LocalizedDateFormat current();

    // `localeIdentifier` such as "de_DE.UTF-8"; POSIX and C use the root rules.
    LocalizedDateFormat(std::string_view localeIdentifier, const date::time_zone& zone);
    ~LocalizedDateFormat();
    LocalizedDateFormat(LocalizedDateFormat&&) noexcept;
    LocalizedDateFormat& operator=(LocalizedDateFormat&&) noexcept;

    std::string abbreviatedDateShortTime(Instant instant) const;

private:
    struct Formatter;
    std::unique_ptr<Formatter> formatter_;
    const date::time_zone* zone_;
};

}  // namespace tidewell::platform
