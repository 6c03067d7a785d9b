/*
 * Picks the POSIX locale the environment selects for a category and turns it into an ICU locale id
 * by cutting off the codeset and modifier.
 */
#include "platform/foundation/PosixLocale.h"

namespace tidewell::platform {

std::string posixLocale(const ProcessEnvironment& environment, std::string_view category) {
    for (const std::string_view variable : {std::string_view("LC_ALL"), category, std::string_view("LANG")}) {
        // An empty variable counts as unset, so LC_ALL="" falls through to the category.
        if (auto value = environment.value(variable); value && !value->empty()) return *value;
    }
    return "C";
}

std::string icuLocaleName(std::string_view posixName) {
    const auto end = posixName.find_first_of(".@");
    const std::string_view language = posixName.substr(0, end);
    if (language.empty() || language == "C" || language == "POSIX") return "root";
    return std::string(language);
}

}  // namespace tidewell::platform
