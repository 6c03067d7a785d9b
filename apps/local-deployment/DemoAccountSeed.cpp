/*
 * Builds the JSON records that a demo account or a new user's account starts from. Small helpers
 * shape each filter, blocklist and routine object, and the same filter catalogue goes into both
 * seeds. Blocklists name filters by their fixed identifiers, and routines name blocklists by the
 * same prefixed identifiers the blocklist builder gives them, so the three lists must change
 * together. The demo seed uses an empty prefix and marks setup complete; the new-account seed
 * leaves blocklists and routines empty for the onboarding functions to fill in later.
 */
#include "DemoAccountSeed.h"

#include <string>

namespace tidewell::localdeployment {

namespace {

// Written into both the settings and the focus statistics of each seed, so the two always agree.
constexpr auto demoTimeZone = "Europe/London";

nlohmann::json filter(const char* id, const char* name, const char* category, nlohmann::json urls) {
    return {{"_id", id}, {"name", name}, {"category", category}, {"urls", std::move(urls)}};
}

// Takes the identifier as a string because callers build it by joining a prefix and a fixed name.
nlohmann::json blocklist(std::string id, const char* name, nlohmann::json urls, nlohmann::json selectedFilters) {
    return {{"_id", id}, {"name", name}, {"urls", std::move(urls)}, {"selectedFilters", std::move(selectedFilters)}};
}

struct RoutineTimes {
    int startHour;
    int startMinute;
    int endHour;
    int endMinute;
};

nlohmann::json routine(std::string id, const char* name, const char* type, bool activated, bool isPermanent,
                       RoutineTimes times, nlohmann::json repeatOn, nlohmann::json blocklistIds) {
    return {{"_id", id},
            {"name", name},
            {"type", type},
            {"activated", activated},
            {"isPermanent", isPermanent},
            {"startTimeHour", times.startHour},
            {"startTimeMinute", times.startMinute},
            {"endTimeHour", times.endHour},
            {"endTimeMinute", times.endMinute},
            {"repeatOn", std::move(repeatOn)},
            {"blocklistIds", std::move(blocklistIds)}};
}

nlohmann::json filters() {
    // These filter identifiers are the ones every blocklist lists in "selectedFilters"; renaming
    // one here leaves blocklists naming a filter that does not exist.
    return {filter("filter_social", "Social media", "social",
                   {"facebook.com", "instagram.com", "tiktok.com", "x.com", "reddit.com", "linkedin.com"}),
            filter("filter_news", "News", "news",
                   {"bbc.co.uk", "cnn.com", "nytimes.com", "theguardian.com", "news.ycombinator.com"}),
            filter("filter_video", "Video and streaming", "entertainment", {"youtube.com", "netflix.com", "twitch.tv"}),
            filter("filter_shopping", "Shopping", "shopping", {"amazon.com", "ebay.com", "etsy.com"})};
}

}  // namespace

nlohmann::json onboardedBlocklists(std::string_view idPrefix) {
    // Only blocklist identifiers get the prefix; the filter identifiers they point to stay shared
    // by every account. With prefix "p", the first blocklist's identifier is
    // "pblocklist_distractions".
    const std::string prefix(idPrefix);
    return {
        blocklist(prefix + "blocklist_distractions", "Distractions", {"9gag.com"}, {"filter_social", "filter_news"}),
        blocklist(prefix + "blocklist_deep_work", "Deep work", {"youtube.com", "reddit.com", "mail.google.com"},
                  {"filter_video"}),
        blocklist(prefix + "blocklist_evening", "Evening", nlohmann::json::array(),
                  {"filter_shopping", "filter_social"})};
}

// Every routine starts turned off: one that ran at once would block, and refuse
// to quit, from the first minute of a demo on a weekday.
nlohmann::json onboardedRoutines(std::string_view idPrefix) {
    const std::string prefix(idPrefix);
    // These are JSON arrays of day names, reused across several routines as "repeatOn".
    const nlohmann::json workdays = {"monday", "tuesday", "wednesday", "thursday", "friday"};
    const nlohmann::json everyDay = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    // Each blocklist identifier here must be spelled exactly as in onboardedBlocklists with the
    // same prefix, or the routine points at no blocklist.
    return {routine(prefix + "routine_morning_focus", "Morning focus", "morning_focus", false, false, {9, 0, 12, 0},
                    workdays, {prefix + "blocklist_deep_work", prefix + "blocklist_distractions"}),
            routine(prefix + "routine_afternoon_focus", "Afternoon focus", "afternoon_focus", false, false,
                    {14, 0, 17, 30}, workdays, {prefix + "blocklist_distractions"}),
            routine(prefix + "routine_wind_down", "Wind down", "wind_down", false, false, {21, 30, 23, 0}, everyDay,
                    {prefix + "blocklist_evening"}),
            routine(prefix + "routine_always_on", "Always on", "permanent_routine", false, true, {0, 0, 0, 0}, everyDay,
                    {prefix + "blocklist_distractions"})};
}

// Calls the onboarding builders with an empty prefix, so the demo's identifiers are the bare
// names.
nlohmann::json demoAccountSeed() {
    return {
        {"focusSession", nullptr},
        {"filters", filters()},
        {"blocklists", onboardedBlocklists("")},
        {"scheduledSessions", onboardedRoutines("")},
        {"userSettings",
         {{"timezone", demoTimeZone}, {"accountSetupStatus", "complete"}, {"hasCompletedOnboarding", true}}},
        {"focusStats",
         {{"dailyMinutes", 50}, {"weeklyMinutes", 310}, {"yearlyMinutes", 4215}, {"timezone", demoTimeZone}}},
        {"nextIdentifier", 1},
    };
}

// Unlike the demo seed, the settings here have no "accountSetupStatus" key, and onboarding is
// marked as not done.
nlohmann::json newAccountSeed() {
    return {
        {"focusSession", nullptr},
        {"filters", filters()},
        {"blocklists", nlohmann::json::array()},
        {"scheduledSessions", nlohmann::json::array()},
        {"userSettings", {{"timezone", demoTimeZone}, {"hasCompletedOnboarding", false}}},
        {"focusStats", {{"dailyMinutes", 0}, {"weeklyMinutes", 0}, {"yearlyMinutes", 0}, {"timezone", demoTimeZone}}},
        {"nextIdentifier", 1},
    };
}

}  // namespace tidewell::localdeployment
