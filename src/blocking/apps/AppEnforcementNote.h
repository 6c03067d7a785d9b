#pragma once

#include "blocking/apps/DesktopEntryLaunch.h"

#include <optional>
#include <string>

namespace tidewell {

// What an application's row says when blocking can never end it: it runs
// inside a browser, whose own processes show its windows, or runs a program
// that no chosen application ends (the keyring, an opener, a service of the
// session, Tidewell, part of the desktop, a shell). None for every other launch.
std::optional<std::string> appEnforcementNote(const DesktopEntryLaunch& launch);

}  // namespace tidewell
