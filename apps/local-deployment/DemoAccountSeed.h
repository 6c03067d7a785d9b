#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace tidewell::localdeployment {

// A new demo account's records: catalogue filters, blocklists of real news and
// social sites, four routines of different types, settings with onboarding
// done, focus statistics, and no focus session, so the app creates one.
nlohmann::json demoAccountSeed();

// A new user's records before setup: the catalogue filters, no blocklists or
// routines yet, settings with onboarding still to do, and no focus time.
nlohmann::json newAccountSeed();

// What finishing the onboarding on the website gives a new account: the
// demo account's blocklists and routines, their identifiers after
// `idPrefix`, so that no two users share one (the app keeps its application
// choices by blocklist identifier).
nlohmann::json onboardedBlocklists(std::string_view idPrefix);
nlohmann::json onboardedRoutines(std::string_view idPrefix);

}  // namespace tidewell::localdeployment
