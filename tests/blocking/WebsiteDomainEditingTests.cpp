/*
 * Checks the website-domain editing routines: how typed text is normalized and judged, how
 * duplicates are found among stored entries, which stored forms count as valid, and how selected
 * filters are counted across blocklists. Each typed case goes through both normalizedWebsiteDomain
 * and addWebsiteDomain, so the cleaned form and the add outcome are checked together.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocking/records/WebsiteBlocklist.h"
#include "blocking/routines/WebsiteDomainEditing.h"

namespace tidewell {
namespace {

using enum WebsiteDomainAddOutcome;

// One typed input, the text normalization must yield, and the outcome adding it must report; the
// normalized form is checked even when the outcome is invalid.
struct DomainCase {
    std::string typed;
    std::string normalized;
    WebsiteDomainAddOutcome outcome;
};

TEST(WebsiteDomainEditing, TypedTextIsCleanedUpAndJudged) {
    const std::vector<DomainCase> cases = {
        {"  HTTPS://WWW.Example.com/path?q=1#frag  ", "example.com", added},
        {"http://example.com", "example.com", added},
        {"https://http://example.com", "http:.com", invalid},
        {"example.com?utm=1", "example.com", added},
        {"example.com#top", "example.com", added},
        {"/example.com/feed/", "example.com", added},
        {"example", "example.com", added},
        {"www.www.example.com", "www.example.com", added},
        {"News.BBC.co.uk", "news.bbc.co.uk", added},
        {"123.456", "123.456", added},
        {"a-b.c-d", "a-b.c-d", added},
        {"пример.РФ", "пример.рф", added},
        {"Bücher.de", "bücher.de", added},
        {"हिन्दी.भारत", "हिन्दी.भारत", added},
        {"例え.テスト", "例え.テスト", added},
        {"example.com:8080", "example.com:8080", invalid},
        {"*.example.com", "*.example.com", invalid},
        {"ftp://example.com", "ftp:.com", invalid},
        {"user@example.com", "user@example.com", invalid},
        {"user:secret@example.com", "user:secret@example.com", invalid},
        {"example..com", "example..com", invalid},
        {".example.com", ".example.com", invalid},
        {"example.com.", "example.com.", invalid},
        {"exa mple.com", "exa mple.com", invalid},
        {"-example.com", "-example.com", invalid},
        {"example-.com", "example-.com", invalid},
        {"ex_ample.com", "ex_ample.com", invalid},
        {"exa<mple.com", "exa<mple.com", invalid},
        {"smile\U0001F600.com", "smile\U0001F600.com", invalid},
        {"https://", "", invalid},
        {"www.", "", invalid},
        {"", "", invalid},
        {" \n\t ", "", invalid},
        {"////", "", invalid},
    };
    // Each case is added to a one-entry list, so the list grows by the normalized domain only when
    // the outcome is added.
    for (const DomainCase& domain : cases) {
        EXPECT_EQ(normalizedWebsiteDomain(domain.typed), domain.normalized) << '"' << domain.typed << '"';
        const WebsiteDomainAddition addition = addWebsiteDomain(domain.typed, {"existing.com"});
        EXPECT_EQ(addition.outcome, domain.outcome) << '"' << domain.typed << '"';
        const std::vector<std::string> expected = domain.outcome == added
                                                      ? std::vector<std::string>{"existing.com", domain.normalized}
                                                      : std::vector<std::string>{"existing.com"};
        EXPECT_EQ(addition.sites, expected) << '"' << domain.typed << '"';
    }
}

TEST(WebsiteDomainEditing, DuplicatesAreExactMatchesOfStoredEntries) {
    EXPECT_EQ(addWebsiteDomain(" WWW.Example.com/ ", {"a.com", "example.com"}),
              (WebsiteDomainAddition{{"a.com", "example.com"}, duplicate}));
    EXPECT_EQ(addWebsiteDomain("example.com", {"https://example.com", "Example.com"}),
              (WebsiteDomainAddition{{"https://example.com", "Example.com", "example.com"}, added}));
    EXPECT_EQ(addWebsiteDomain("exa mple.com", {"exa mple.com"}), (WebsiteDomainAddition{{"exa mple.com"}, invalid}));
}

// Stored forms are judged without normalizing; a single label, an empty string, invisible spaces
// and bytes that are not UTF-8 fail.
TEST(WebsiteDomainEditing, ValidityOfStoredForms) {
    for (const char* valid : {"xn--bcher-kva.de", "a.b", "1.2.3.4", "sub.domain.example.museum"}) {
        EXPECT_TRUE(isValidWebsiteDomain(valid)) << valid;
    }
    for (const char* invalid :
         {"a.-b", "a.b-", "a..b", "a.b\u00a0", "a.b\u200b", "a|b.com", "a\\b.com", "\xff.com", "com", ""}) {
        EXPECT_FALSE(isValidWebsiteDomain(invalid)) << invalid;
    }
}

// A, B and C give 3 though B is selected twice; a blocklist's filters list adds nothing, and no
// blocklists give 0.
TEST(WebsiteDomainEditing, SelectedFilterCountCountsDistinctSelections) {
    const std::vector<WebsiteBlocklist> blocklists = {
        {.id = "one", .selectedFilters = {"A", "B"}, .filters = {{.id = "copy"}}},
        {.id = "two", .selectedFilters = {"B", "C"}},
    };
    EXPECT_EQ(selectedFilterCount(blocklists), 3u);
    EXPECT_EQ(selectedFilterCount({}), 0u);
}

}  // namespace
}  // namespace tidewell
