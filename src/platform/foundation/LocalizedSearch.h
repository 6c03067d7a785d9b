#pragma once

#include <string_view>

namespace tidewell::platform {

// Whether `text` contains `other` regardless of letter case, as a search field
// matches: full case folding (Turkish and Azerbaijani dotted and dotless i when
// the locale says so) and canonically equivalent forms, accents kept. An empty
// `other` is contained nowhere. Texts are UTF-8; safe from any thread.
bool localizedCaseInsensitiveContains(std::string_view text, std::string_view other);
bool localizedCaseInsensitiveContains(std::string_view text, std::string_view other, std::string_view localeIdentifier);

}  // namespace tidewell::platform
