#pragma once

#include "platform/foundation/ProcessEnvironment.h"

#include <string>
#include <string_view>

namespace tidewell::platform {

// The user's locale for one category of the environment ("LC_COLLATE",
// "LC_NUMERIC" ...): LC_ALL, else that category, else LANG, else "C".
std::string posixLocale(const ProcessEnvironment& environment, std::string_view category);

// The ICU locale of a POSIX one: "en_US.UTF-8@euro" is "en_US"; C, POSIX and
// nothing at all have no language and are "root".
std::string icuLocaleName(std::string_view posixLocale);

}  // namespace tidewell::platform
