/*
 * Removes credentials from free text with three ICU patterns and builds the web issue-report
 * address from a title and an optional description. It also decides whether an address may be
 * opened. The patterns are compiled once, on the first call to `redactions()`, and are shared by
 * every later call. `reportIssueURL` redacts only the description, so the title reaches the
 * address as given. `openIssueReport` hands over an address only when `isOpenableIssueReportURL`
 * accepts it, and logs it otherwise.
 */
#include "design/IssueReport.h"

#include "platform/foundation/UnicodeText.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tidewell {
namespace {

// One rule: the compiled pattern and the text every match becomes, where "$1" in the text stands
// for the pattern's first capture group.
struct Redaction {
    std::unique_ptr<icu::RegexPattern> pattern;
    icu::UnicodeString replacement;
};

// Throws std::logic_error when ICU refuses the pattern; inside the static initialiser of
// `redactions()` that leaves the array unbuilt, so the next call compiles again.
Redaction compile(const char* pattern, const char* replacement) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), 0, parseError, status));
    // The patterns are fixed; one ICU refuses is a fault of this file.
    if (U_FAILURE(status)) throw std::logic_error(std::string("bad redaction pattern: ") + pattern);
    return {std::move(compiled), icu::UnicodeString::fromUTF8(replacement)};
}

// Applied in array order: key=value tokens keep their key ("?authToken=abc123&x=1" becomes
// "?authToken=[redacted]&x=1"), then bearer credentials, then any three dot-joined runs of at
// least eight letters, digits, '_' or '-'.
const std::array<Redaction, 3>& redactions() {
    // ICU's syntax: the standard library's regular expressions have no inline "(?i)".
    static const std::array<Redaction, 3> compiled{
        compile(R"((?i)\b(access_token|authToken|refresh_token|token)=([^&\s]+))", "$1=[redacted]"),
        compile(R"((?i)\bBearer\s+[A-Za-z0-9._~+/=-]+)", "Bearer [redacted]"),
        compile(R"(\b[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\b)", "[redacted-token]"),
    };
    return compiled;
}

}  // namespace

// Works in UTF-16, feeding each rule the previous rule's output; "Bearer abc.def" becomes "Bearer
// [redacted]", and text with no match comes back unchanged.
std::string redactSensitiveText(std::string_view text) {
    icu::UnicodeString redacted = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    for (const Redaction& redaction : redactions()) {
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::RegexMatcher> matcher(redaction.pattern->matcher(redacted, status));
        icu::UnicodeString replaced = matcher->replaceAll(redaction.replacement, status);
        // A matcher can fail only on memory or a runaway match; blank all rather than show a secret.
        if (U_FAILURE(status)) return "[redacted]";
        // The next rule sees the text already redacted, so "[redacted]" markers, whose brackets no
        // rule accepts, are never matched again.
        redacted = std::move(replaced);
    }
    std::string result;
    // toUTF8String appends to the empty `result` and returns it.
    return redacted.toUTF8String(result);
}

// Query items go in the order source, title, description; a description that is only whitespace,
// such as "  \n", adds no item at all, while "  token=xyz " adds "token=[redacted]".
platform::URL reportIssueURL(const platform::URL& base, std::string_view title,
                             const std::optional<std::string>& description) {
    std::vector<platform::URLQueryItem> items{{"source", "macos"}, {"title", std::string(title)}};
    if (description) {
        const auto trimmed = platform::trimmingWhitespaceAndNewlines(*description);
        if (!trimmed.empty()) items.push_back({"description", redactSensitiveText(trimmed)});
    }
    // The path is replaced first, then the query items are set on that result.
    return base.replacingPath("/report-issue").replacingQueryItems(items);
}

bool isOpenableIssueReportURL(const platform::URL& url) {
    const auto scheme = url.scheme();
    if (!scheme || !url.host()) return false;
    const std::string lowercaseScheme = platform::lowercased(*scheme);
    return lowercaseScheme == "https" || (lowercaseScheme == "http" && url.hasLoopbackHost());
}

void openIssueReport(const platform::URL& url, const std::function<void(const platform::URL&)>& openURL,
                     const platform::Logger& logger) {
    // `openURL` runs only for openable addresses; any other is logged and nothing is opened.
    if (isOpenableIssueReportURL(url)) {
        openURL(url);
        return;
    }
    // The address carries the unredacted title, so only its scheme is shown.
    logger.error("Did not open an issue report that is no web address: scheme {}, URL {}",
                 platform::Public{url.scheme().value_or("none")}, platform::Private{url.absoluteString()});
}

}  // namespace tidewell
