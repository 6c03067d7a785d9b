/*
 * Looks up tz database zones by name and decides the current zone from a process-wide override,
 * the TZ variable, the system's local zone and UTC, tried in that order. Database exceptions
 * become null returns.
 */
#include "platform/foundation/TimeZoneProvider.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>

#include <date/tz.h>

namespace tidewell::platform {
namespace {

// Shared by all threads; set and restored only through CurrentOverride.
std::atomic<const date::time_zone*> currentOverride{nullptr};

const date::time_zone* environmentZone() {
    const char* variable = std::getenv("TZ");
    if (variable == nullptr) {
        return nullptr;
    }
    std::string_view identifier(variable);
    // POSIX lets TZ name a zone file with a leading colon.
    if (identifier.starts_with(':')) {
        identifier.remove_prefix(1);
    }
    // A TZ that names no known zone gives null, so current() moves on to the system zone.
    return TimeZoneProvider::zone(identifier);
}

const date::time_zone* localtimeZone() {
    try {
        return date::current_zone();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

const date::time_zone* TimeZoneProvider::zone(std::string_view identifier) {
    try {
        const auto& zones = date::get_tzdb().zones;
        auto found =
            std::lower_bound(zones.begin(), zones.end(), identifier,
                             [](const date::time_zone& zone, std::string_view name) { return zone.name() < name; });
        if (found == zones.end() || found->name() != identifier) {
            return nullptr;
        }
        // The zone's file is read on first use; one that cannot be read is no zone.
        found->get_info(date::sys_seconds{});
        return &*found;
    } catch (const std::exception&) {
        return nullptr;
    }
}

const date::time_zone* TimeZoneProvider::current() {
    if (const date::time_zone* pinned = currentOverride.load()) {
        return pinned;
    }
    if (const date::time_zone* fromEnvironment = environmentZone()) {
        return fromEnvironment;
    }
    if (const date::time_zone* fromLocaltime = localtimeZone()) {
        return fromLocaltime;
    }
    return zone("Etc/UTC");
}

TimeZoneProvider::CurrentOverride::CurrentOverride(const date::time_zone& zone)
    : previous_(currentOverride.exchange(&zone)) {}

TimeZoneProvider::CurrentOverride::~CurrentOverride() {
    currentOverride.store(previous_);
}

}  // namespace tidewell::platform
