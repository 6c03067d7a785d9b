/*
 * Cleans a typed site into a bare domain, checks it label by label, and appends it to a site list
 * only when it is new. `addWebsiteDomain` ties the steps together: normalisation, then validation,
 * then an exact-text duplicate check. It always hands the list back together with the outcome.
 */
#include "blocking/routines/WebsiteDomainEditing.h"

#include <algorithm>

#include "platform/foundation/UnicodeText.h"

namespace tidewell {
namespace {

// The prefix is stripped at most once; text that lacks it is left unchanged.
void removePrefix(std::string_view& text, std::string_view prefix) {
    if (text.starts_with(prefix)) {
        text.remove_prefix(prefix.size());
    }
}

// The first piece between separators that is not empty, or nothing.
std::string_view firstPiece(std::string_view text, char separator) {
    // Leading separators are skipped, so "/a/b" gives "a" and "///" gives an empty view.
    const auto start = text.find_first_not_of(separator);
    if (start == std::string_view::npos) {
        return {};
    }
    const auto end = text.find(separator, start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string_view trimmingCharacters(std::string_view text, std::string_view characters) {
    const auto start = text.find_first_not_of(characters);
    if (start == std::string_view::npos) {
        return {};
    }
    // Both ends hold a kept character here, so the length is at least one.
    return text.substr(start, text.find_last_not_of(characters) - start + 1);
}

bool isLabelCharacter(char32_t codePoint) {
    return codePoint == U'-' || platform::isAlphanumeric(codePoint);
}

// A one-character label must be a letter or number, so "-" alone fails, as does "a-".
bool isValidLabel(std::u32string_view label) {
    return !label.empty() && platform::isAlphanumeric(label.front()) && platform::isAlphanumeric(label.back()) &&
           std::ranges::all_of(label, isLabelCharacter);
}

// These characters may not appear anywhere in a domain; whitespace is checked separately.
constexpr std::u32string_view forbiddenCharacters = U"<>\"{}|\\^`[]";

}  // namespace

std::string normalizedWebsiteDomain(std::string_view text) {
    const std::string lowered = platform::lowercased(platform::trimmingWhitespaceAndNewlines(text));
    std::string_view domain = lowered;
    if (domain.starts_with("https://")) {
        domain.remove_prefix(8);
    } else {
        removePrefix(domain, "http://");
    }
    removePrefix(domain, "www.");
    // Each pass keeps the first non-empty piece, so "example.org/path?q#f" becomes "example.org",
    // while "/path" alone becomes "path".
    for (char separator : {'/', '?', '#'}) {
        domain = firstPiece(domain, separator);
    }
    // Any separators, spaces, newlines or tabs left at either end are trimmed off.
    std::string result(trimmingCharacters(domain, "/?# \n\t"));
    // E.g. "youtube" becomes "youtube.com"; an empty result stays empty and is later judged
    // invalid.
    if (!result.empty() && !result.contains('.')) {
        result += ".com";
    }
    return result;
}

bool isValidWebsiteDomain(std::string_view domain) {
    // These byte checks run first and also rule out a single label, since a domain without a dot
    // fails here.
    if (domain.empty() || !domain.contains('.') || domain.starts_with('.') || domain.ends_with('.')) {
        return false;
    }
    // Labels are checked by code point, so letters and digits of any script count, not only ASCII.
    const std::u32string codePoints = platform::codePoints(domain);
    const bool hasForbiddenCharacter = std::ranges::any_of(codePoints, [](char32_t codePoint) {
        return platform::isWhitespaceOrNewline(codePoint) || forbiddenCharacters.contains(codePoint);
    });
    if (hasForbiddenCharacter) {
        return false;
    }
    std::u32string_view rest = codePoints;
    while (true) {
        // Splitting at each dot checks every label, so an empty label between two dots, as in
        // "a..b", fails.
        const auto dot = rest.find(U'.');
        if (!isValidLabel(rest.substr(0, dot))) {
            return false;
        }
        if (dot == std::u32string_view::npos) {
            return true;
        }
        rest.remove_prefix(dot + 1);
    }
}

WebsiteDomainAddition addWebsiteDomain(std::string_view text, std::vector<std::string> sites) {
    std::string domain = normalizedWebsiteDomain(text);
    if (!isValidWebsiteDomain(domain)) {
        return {std::move(sites), WebsiteDomainAddOutcome::invalid};
    }
    // Sites are compared as exact text, so a stored "Example.com" does not match a newly
    // normalised "example.com".
    if (std::ranges::find(sites, domain) != sites.end()) {
        return {std::move(sites), WebsiteDomainAddOutcome::duplicate};
    }
    sites.push_back(std::move(domain));
    return {std::move(sites), WebsiteDomainAddOutcome::added};
}

}  // namespace tidewell
