#include "platform/foundation/TimeZoneProvider.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <date/tz.h>
// Completes the types a zone holds, so that this file may own zones.
#include <date/tz_private.h>

namespace tidewell::platform {
namespace {

std::atomic<const date::time_zone*> currentOverride{nullptr};

// The zones asked for so far, by name, unknown ones as null. Reading the
// whole database costs about 110 ms at start-up; a zone's own file is a
// fraction of a millisecond, and the app needs two: the account's and the
// machine's. Kept for the life of the process, as the database would be.
struct LoadedZones {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<date::time_zone>, std::less<>> byName;
};

LoadedZones& loadedZones() {
    static LoadedZones zones;
    return zones;
}

// A relative path of the characters zone names use, without "." or ".."
// parts, so that a name from the account can only reach the zone folder.
bool isZoneName(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 255) {
        return false;
    }
    std::size_t start = 0;
    while (start <= identifier.size()) {
        const std::size_t end = std::min(identifier.find('/', start), identifier.size());
        const std::string_view part = identifier.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        const bool plain = std::ranges::all_of(part, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                   c == '+' || c == '.';
        });
        if (!plain) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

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
    return TimeZoneProvider::zone(identifier);
}

// The name /etc/localtime links to inside a zoneinfo folder, else the one
// /etc/timezone holds.
std::string localtimeName() {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink("/etc/localtime", error).string();
    constexpr std::string_view folder = "zoneinfo/";
    if (const std::size_t found = target.rfind(folder); !error && found != std::string::npos) {
        return target.substr(found + folder.size());
    }
    std::string name;
    std::ifstream("/etc/timezone") >> name;
    return name;
}

// Reads the zone's own file; null when the name is no zone's.
std::unique_ptr<date::time_zone> read(std::string_view identifier) {
    if (!isZoneName(identifier)) {
        return nullptr;
    }
    // The zone library asserts rather than throws on a file that is no zone
    // file (zone.tab, a folder): only a file that starts as one reaches it.
    char magic[4] = {};
    std::ifstream("/usr/share/zoneinfo/" + std::string(identifier), std::ios::binary).read(magic, sizeof magic);
    if (std::string_view(magic, sizeof magic) != "TZif") {
        return nullptr;
    }
    try {
        auto zone = std::make_unique<date::time_zone>(std::string(identifier), date::detail::undocumented{});
        // The zone's file is read on first use; one that cannot be read, or is no zone file, is no zone.
        zone->get_info(date::sys_seconds{});
        return zone;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

const date::time_zone* TimeZoneProvider::zone(std::string_view identifier) {
    LoadedZones& zones = loadedZones();
    const std::lock_guard lock(zones.mutex);
    auto found = zones.byName.find(identifier);
    if (found == zones.byName.end()) {
        found = zones.byName.emplace(std::string(identifier), read(identifier)).first;
    }
    return found->second.get();
}

const date::time_zone* TimeZoneProvider::current() {
    if (const date::time_zone* pinned = currentOverride.load()) {
        return pinned;
    }
    if (const date::time_zone* fromEnvironment = environmentZone()) {
        return fromEnvironment;
    }
    if (const date::time_zone* fromLocaltime = zone(localtimeName())) {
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
