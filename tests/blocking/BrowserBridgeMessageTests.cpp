/*
 * Checks the text form of browser bridge messages in both directions. Every message kind, encoded
 * and then decoded again, compares equal to what went in. Malformed text handed to the decoder
 * gives an error rather than a message. Unknown extra keys are tolerated, while a missing field, a
 * field of the wrong JSON kind or a number out of its range is refused.
 */
#include "blocking/browser/BrowserBridgeMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell {
namespace {

TEST(BrowserBridgeMessage, EveryKindReadsBackAsItWasWritten) {
    // Edge values ride along: the largest 64-bit unsigned id, a negative tab id, a host with bytes
    // outside ASCII, an empty redirect list, and an active-tab answer with no tab at all.
    const std::vector<BrowserBridgeMessage> messages{
        BrowserBridgeHello{"vivaldi"},
        BrowserBridgeGetActiveTab{18446744073709551615u},
        BrowserBridgeSetTabURL{2, -7, "https://news.example/", "http://127.0.0.1:4000/blocked"},
        BrowserBridgeBlockNavigations{
            3, "http://127.0.0.1:4000/blocked", {{"news.example", "http://a/"}, {"b.c", "d"}}},
        BrowserBridgeBlockNavigations{4, "p", {}},
        BrowserBridgeActiveTab{5, BrowserBridgeTab{12, "https://caf\xC3\xA9.example/"}},
        BrowserBridgeActiveTab{6, std::nullopt},
        BrowserBridgeTabURLSet{7},
        BrowserBridgeNavigationsBlocked{8},
        BrowserBridgeFailure{9, "No window"},
    };
    for (const auto& message : messages) {
        const std::string text = encodeBrowserBridgeMessage(message);
        const auto decoded = decodeBrowserBridgeMessage(text);
        ASSERT_TRUE(decoded) << text << ": " << decoded.error();
        EXPECT_EQ(*decoded, message) << text;
    }
    // A key the decoder does not know is skipped, even one holding nested data, and the message
    // decodes as if the key were absent.
    const auto extraKeys = decodeBrowserBridgeMessage(R"({"type":"tabURLSet","id":1,"later":{"x":[1]}})");
    ASSERT_TRUE(extraKeys) << extraKeys.error();
    EXPECT_EQ(*extraKeys, BrowserBridgeMessage(BrowserBridgeTabURLSet{1}));
}

TEST(BrowserBridgeMessage, RefusesAMissingFieldAndAFieldOfTheWrongKind) {
    // Ids must be non-negative whole numbers. A tab id of 9223372036854775808, one past the
    // largest signed 64-bit value, is refused. Each redirect must be an object with all its
    // fields; null, a bare string or an object with a domain alone are all refused.
    const std::vector<std::string> refused{
        "",
        "[]",
        R"({"id":1})",
        R"({"type":null,"id":1})",
        R"({"type":"reboot","id":1})",
        R"({"type":"hello"})",
        R"({"type":"hello","browser":7})",
        R"({"type":"getActiveTab"})",
        R"({"type":"getActiveTab","id":-1})",
        R"({"type":"getActiveTab","id":1.5})",
        R"({"type":"getActiveTab","id":"1"})",
        R"({"type":"getActiveTab","id":null})",
        R"({"type":"setTabURL","id":1,"expectedUrl":"a","url":"b"})",
        R"({"type":"setTabURL","id":1,"tabId":"2","expectedUrl":"a","url":"b"})",
        R"({"type":"setTabURL","id":1,"tabId":9223372036854775808,"expectedUrl":"a","url":"b"})",
        R"({"type":"setTabURL","id":1,"tabId":2,"url":"b"})",
        R"({"type":"blockNavigations","id":1,"blockedPage":"p"})",
        R"({"type":"blockNavigations","id":1,"blockedPage":"p","redirects":{}})",
        R"({"type":"blockNavigations","id":1,"blockedPage":"p","redirects":[null]})",
        R"({"type":"blockNavigations","id":1,"blockedPage":"p","redirects":["a.b"]})",
        R"({"type":"blockNavigations","id":1,"blockedPage":"p","redirects":[{"domain":"a.b"}]})",
        R"({"type":"activeTab","id":1,"tabId":null,"url":"u"})",
        R"({"type":"activeTab","id":1,"tabId":3})",
        R"({"type":"failure","id":1})",
    };
    for (const auto& text : refused) EXPECT_FALSE(decodeBrowserBridgeMessage(text)) << text;
}

}  // namespace
}  // namespace tidewell
