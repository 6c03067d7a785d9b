/*
 * Checks URL, a parsed URI reference. fromString accepts absolute and relative references and
 * refuses text with spaces, quotes, an unclosed bracket or a non-numeric port. Scheme and host
 * keep their case, host and path are percent-decoded, and queryItems splits the query in order
 * into names with optional values. fromFilePath and the replacing methods build new URLs and
 * encode what they insert. hasLoopbackHost recognizes localhost and loopback addresses.
 */
#include "platform/foundation/URL.h"

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

TEST(URLTest, ParsesURIReferencesAndRefusesOtherText) {
    // The empty string is a valid relative reference.
    for (const auto* text : {"https://example.com/a?b=c#d", "example.com/path", "about:blank", "/relative", ""})
        EXPECT_TRUE(URL::fromString(text).has_value()) << text;
    for (const auto* text :
         {"https://exa mple.com", "https://a.com/\"q\"", "http://[::1", "a b", "http://1.2.3.4.x:8o/"})
        EXPECT_FALSE(URL::fromString(text).has_value()) << text;
    // Case is kept as written in both the scheme and the host.
    EXPECT_EQ(URL::fromString("HTTPS://Example.COM/A")->absoluteString(), "HTTPS://Example.COM/A");
    const auto named = URL::fromString("http://1.2.3.4.nip.io:8080/x?q=1").value();
    EXPECT_EQ(named.queryItems(), (std::vector<URLQueryItem>{{"q", "1"}}));
    EXPECT_EQ(named.replacingPath("/y").absoluteString(), "http://1.2.3.4.nip.io:8080/y?q=1");
}

TEST(URLTest, SchemeIsKeptAsWrittenAndAbsentFromRelativeReferences) {
    EXPECT_EQ(URL::fromString("TideWell://auth/callback")->scheme(), "TideWell");
    EXPECT_EQ(URL::fromString("about:blank")->scheme(), "about");
    // A reference that starts with // has an authority but no scheme.
    EXPECT_EQ(URL::fromString("//auth/callback")->scheme(), std::nullopt);
    EXPECT_EQ(URL::fromString("example.com/path")->scheme(), std::nullopt);
}

TEST(URLTest, HostAndPathArePercentDecoded) {
    struct Case {
        const char* text;
        std::optional<std::string> host;
        std::string path;
    };
    for (const auto& [text, host, path] : std::initializer_list<Case>{
             {"https://user@Ex%41mple.com:8080/a%20b/c", "ExAmple.com", "/a b/c"},
             {"example.com/path", std::nullopt, "example.com/path"},
             {"file:///tmp/x", std::nullopt, "/tmp/x"},
             {"about:blank", std::nullopt, "blank"},
             // Hosts that start with an IPv4 address are names, not that address.
             {"http://1.2.3.4.nip.io/a", "1.2.3.4.nip.io", "/a"},
             {"http://u:p@127.0.0.1.evil.example:81/a?q#f", "127.0.0.1.evil.example", "/a"},
             {"http://1.2.3.4x", "1.2.3.4x", ""},
         }) {
        // User info and port are not part of the host. A scheme-less reference has no host, and
        // all its text is path. about:blank has the path "blank".
        const auto url = URL::fromString(text).value();
        EXPECT_EQ(url.host(), host) << text;
        EXPECT_EQ(url.path(), path) << text;
    }
}

TEST(URLTest, QueryItemsKeepOrderAndDistinguishMissingValues) {
    EXPECT_EQ(URL::fromString("https://a.com/p")->queryItems(), std::nullopt);
    // A name without = has no value, while "y=" has an empty one. + stays a plus, and %26 decodes
    // to &.
    EXPECT_EQ(URL::fromString("https://a.com/p?x=1&flag&y=&z=a+b%26c")->queryItems(),
              (std::vector<URLQueryItem>{{"x", "1"}, {"flag", std::nullopt}, {"y", ""}, {"z", "a+b&c"}}));
    for (const auto* text : {"https://a.com/p?", "https://a.com/p?#top", "a?#b"}) {
        // An empty query, even one directly before a fragment, yields one item with an empty name
        // and no value.
        EXPECT_EQ(URL::fromString(text)->queryItems(), (std::vector<URLQueryItem>{{"", std::nullopt}})) << text;
    }
    // Only the first = splits an item, and %3D is decoded afterwards, so the value is "==". Each
    // empty piece between ampersands becomes its own item.
    EXPECT_EQ(URL::fromString("a?x=%3D=&&#b")->queryItems(),
              (std::vector<URLQueryItem>{{"x", "=="}, {"", std::nullopt}, {"", std::nullopt}}));
}

TEST(URLTest, FileURLsCarryThePathPercentEncoded) {
    EXPECT_EQ(URL::fromFilePath("/home/a/.config/autostart").absoluteString(), "file:///home/a/.config/autostart");
    const auto url = URL::fromFilePath("/home/a b/100%/#?ü");
    // Space, %, #, ? and the UTF-8 bytes of non-ASCII characters are percent-encoded, while path()
    // gives back the original text.
    EXPECT_EQ(url.absoluteString(), "file:///home/a%20b/100%25/%23%3F%C3%BC");
    EXPECT_EQ(url.path(), "/home/a b/100%/#?ü");
}

TEST(URLTest, ReplacedQueryItemsRoundTripEveryCharacter) {
    const auto page = URL::fromString("https://tidewell.example/blocked-page?old=1#top").value();
    const std::vector<URLQueryItem> items{{"type", "focus"}, {"domain", "a&b=c+d#e%f ü/?"}};

    const auto replaced = page.replacingQueryItems(items);

    // Reserved characters in values, including +, / and ?, are encoded, so queryItems reads back
    // exactly the items given. The fragment is kept.
    EXPECT_EQ(replaced.absoluteString(),
              "https://tidewell.example/blocked-page?type=focus&domain=a%26b%3Dc%2Bd%23e%25f%20%C3%BC%2F%3F#top");
    EXPECT_EQ(replaced.queryItems(), items);
    EXPECT_EQ(page.replacingQueryItems({{"type", "focus"}, {"domain", "example.com"}}).absoluteString(),
              "https://tidewell.example/blocked-page?type=focus&domain=example.com#top");
}

TEST(URLTest, ItemsWithEmptyNamesKeepTheirPlaceInTheQuery) {
    const auto page = URL::fromString("https://tidewell.example/blocked-page").value();
    const std::vector<URLQueryItem> items{{"", std::nullopt}, {"", ""}, {"y", std::nullopt}, {"", "+"}};

    const auto replaced = page.replacingQueryItems(items);

    // An item with no value is written as its bare name, and an empty value as name=, so the two
    // read back distinctly.
    EXPECT_EQ(replaced.absoluteString(), "https://tidewell.example/blocked-page?&=&y&=%2B");
    EXPECT_EQ(replaced.queryItems(), items);
}

TEST(URLTest, AReplacedPathKeepsEverythingElseAndIsEncoded) {
    const struct {
        const char* base;
        const char* expected;
    } cases[] = {
        {"https://user@tidewell.example:8443/sign-in?x=1#top",
         "https://user@tidewell.example:8443/report-issue?x=1#top"},
        {"http://127.0.0.1:3000", "http://127.0.0.1:3000/report-issue"},
        {"tidewell.example/sign-in", "/report-issue"},
    };
    // A base with no path gains the new one. A scheme-less reference keeps only the new path,
    // since its first segment was path, not host.
    for (const auto& testCase : cases)
        EXPECT_EQ(URL::fromString(testCase.base)->replacingPath("/report-issue").absoluteString(), testCase.expected)
            << testCase.base;
    // The replacing path is percent-encoded the same way as file paths.
    EXPECT_EQ(URL::fromString("https://a.example/")->replacingPath("/a b/ü").absoluteString(),
              "https://a.example/a%20b/%C3%BC");
}

TEST(URLTest, LoopbackHostsAreLocalhostAndTheLoopbackAddresses) {
    for (const char* text : {"http://localhost:3000/", "http://LocalHost/", "http://127.0.0.1/", "http://127.9.8.7:80",
                             "http://[::1]:3000/"})
        EXPECT_TRUE(URL::fromString(text)->hasLoopbackHost()) << text;
    for (const char* text :
         {"https://tidewell.example/", "http://128.0.0.1/", "http://[::2]/", "http://localhost.evil/", "localhost/path",
          "file:///tmp/a", "http://127.0.0.1.evil.example/"})
        EXPECT_FALSE(URL::fromString(text)->hasLoopbackHost()) << text;
}

}  // namespace
}  // namespace tidewell::platform
