#pragma once

#include <nlohmann/json.hpp>

namespace tidewell::localdeployment {

// A new demo account's records: catalogue filters, blocklists of real news and
// social sites, four routines of different types, settings with onboarding
// done, focus statistics, and no focus session, so the app creates one.
nlohmann::json demoAccountSeed();

}  // namespace tidewell::localdeployment
