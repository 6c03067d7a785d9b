#pragma once

#include <string_view>

namespace date {
class time_zone;
}

namespace tidewell::platform {

// Time zones of the system tz database, and the machine's current zone.
class TimeZoneProvider final {
public:
    // The zone with this identifier ("Europe/Paris"), or null when the
    // database knows no such zone or cannot read it.
    static const date::time_zone* zone(std::string_view identifier);

    // The machine's zone: the override when set, else TZ when it names a
    // known zone, else /etc/localtime, else UTC. Null only without a tz
    // database at all.
    static const date::time_zone* current();

    // Pins the machine's zone while alive, so tests do not depend on the host.
    class CurrentOverride final {
    public:
        explicit CurrentOverride(const date::time_zone& zone);
        ~CurrentOverride();
        CurrentOverride(const CurrentOverride&) = delete;
        CurrentOverride& operator=(const CurrentOverride&) = delete;

    private:
        const date::time_zone* previous_;
    };
};

}  // namespace tidewell::platform
