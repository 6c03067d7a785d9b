#pragma once

// The routine editor's own rule for sites the user types: a bare lower-case
// domain, judged usable or not. Blocking reads stored sites with a looser rule
// (`normalizedBlockedHost`); the two differ on purpose.

#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

enum class WebsiteDomainAddOutcome {
    invalid,    // the text gives no usable domain; the list is unchanged
    duplicate,  // the domain is already in the list; the list is unchanged
    added,      // the domain was appended
};

struct WebsiteDomainAddition {
    std::vector<std::string> sites;
    WebsiteDomainAddOutcome outcome = WebsiteDomainAddOutcome::invalid;

    bool operator==(const WebsiteDomainAddition&) const = default;
};

// Lower-cased; "https://" or "http://", then one "www." removed; cut before
// any path, query or fragment; ".com" added to a single word. Possibly empty.
std::string normalizedWebsiteDomain(std::string_view text);

// Dot-separated labels of letters, numbers and "-" (any script), each
// beginning and ending with a letter or number; at least two labels.
bool isValidWebsiteDomain(std::string_view domain);

// Stored sites are compared as they are, without normalising them first.
WebsiteDomainAddition addWebsiteDomain(std::string_view text, std::vector<std::string> sites);

}  // namespace tidewell
