/*
 * Implements a substring search that ignores letter case. Both texts are case-folded, using Turkic
 * dotted and dotless i rules when the locale's language is tr or az, and then NFC-normalized. The
 * folded UTF-16 needle is then looked up in the folded haystack. The two-argument overload reads
 * its locale once from the environment's collation setting and reuses it on every later call.
 */
#include "platform/foundation/LocalizedSearch.h"

#include "platform/foundation/LocalizedCollation.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <string>

namespace tidewell::platform {
namespace {

bool usesTurkicCaseRules(std::string_view localeIdentifier) {
    // The language is the text before the first "_", "-", "." or "@": "tr_TR.UTF-8" gives "tr",
    // and a name without any of these is taken whole.
    const auto language = localeIdentifier.substr(0, localeIdentifier.find_first_of("_-.@"));
    return language == "tr" || language == "az";
}

std::u16string_view view(const icu::UnicodeString& text) {
    return {text.getBuffer(), static_cast<std::size_t>(text.length())};
}

icu::UnicodeString searchForm(std::string_view text, bool turkic) {
    auto folded = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    folded.foldCase(turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const auto* nfc = icu::Normalizer2::getNFCInstance(status);
    // If the NFC normalizer is unavailable or normalizing fails, the case-folded text is compared
    // as it is.
    if (U_FAILURE(status)) return folded;
    auto normalized = nfc->normalize(folded, status);
    return U_SUCCESS(status) ? normalized : folded;
}

}  // namespace

bool localizedCaseInsensitiveContains(std::string_view text, std::string_view other) {
    static const std::string localeIdentifier = LocalizedCollation::localeIdentifier(SystemProcessEnvironment{});
    return localizedCaseInsensitiveContains(text, other, localeIdentifier);
}

bool localizedCaseInsensitiveContains(std::string_view text, std::string_view other,
                                      std::string_view localeIdentifier) {
    if (other.empty()) return false;
    const bool turkic = usesTurkicCaseRules(localeIdentifier);
    const auto haystack = searchForm(text, turkic);
    const auto needle = searchForm(other, turkic);
    return view(haystack).find(view(needle)) != std::u16string_view::npos;
}

}  // namespace tidewell::platform
