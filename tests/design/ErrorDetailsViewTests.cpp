#include "design/DesignTesting.h"
#include "design/ErrorDetailsView.h"
#include "design/IssueReport.h"
#include "platform/appkit/InMemoryPasteboard.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using platform::URL;
using platform::URLQueryItem;
using platform::ui::Node;
namespace kind = platform::ui::kind;

constexpr auto webToken = "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJ1c2VyXzEifQ.c2lnbmF0dXJlX29mX3Rva2Vu";

TEST(RedactSensitiveTextTest, BlanksTokensBearerCredentialsAndTokenShapedTextWhateverTheirCase) {
    const struct {
        std::string text;
        std::string redacted;
    } cases[] = {
        {"GET /callback?token=abc123&next=/home", "GET /callback?token=[redacted]&next=/home"},
        {"AUTHTOKEN=Secret-1 then more", "AUTHTOKEN=[redacted] then more"},
        {"Access_Token=a&Refresh_TOKEN=b", "Access_Token=[redacted]&Refresh_TOKEN=[redacted]"},
        {"authorization: bearer    abc.DEF-123/+=~ trailing", "authorization: Bearer [redacted] trailing"},
        {"BEARER\txyz", "Bearer [redacted]"},
        {std::string("token=") + webToken + " done", "token=[redacted] done"},
        {std::string("signed in with ") + webToken, "signed in with [redacted-token]"},
        {"host abcdefgh.ijklmnop.qrstuvwx seen", "host [redacted-token] seen"},
        // Not a key of its own, short dotted names, and text around them stay.
        {"mytoken=abc version 1.2.3 com.tidewellworks.macos", "mytoken=abc version 1.2.3 com.tidewellworks.macos"},
        {"Zugriff verweigert – token=x€y ünd weiter", "Zugriff verweigert – token=[redacted] ünd weiter"},
        {"", ""},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(redactSensitiveText(testCase.text), testCase.redacted) << testCase.text;
}

TEST(ReportIssueURLTest, ReplacesPathAndQueryKeepsTheRestAndSendsOnlyATrimmedRedactedDescription) {
    const auto base = URL::fromString("https://user@tidewell.example:8443/sign-in?from=app#help").value();
    const URL report = reportIssueURL(base, "Could not start: token=abc", "\n  Failed\ntoken=abc&x=1  \n\n");
    EXPECT_EQ(report.absoluteString(),
              "https://user@tidewell.example:8443/report-issue?source=macos&title=Could%20not%20start%3A%20token%3Dabc"
              "&description=Failed%0Atoken%3D%5Bredacted%5D%26x%3D1#help");

    for (const std::optional<std::string>& blank :
         {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{" \n\t "}})
        EXPECT_EQ(reportIssueURL(base, "Title", blank).queryItems(),
                  (std::vector<URLQueryItem>{{"source", "macos"}, {"title", "Title"}}));

    // A base that names no site keeps only the path and the query.
    EXPECT_EQ(reportIssueURL(URL::fromString("tidewell.example/sign-in").value(), "T", std::nullopt).absoluteString(),
              "/report-issue?source=macos&title=T");
}

TEST(ReportIssueURLTest, OnlyWebAddressesOverHttpsOrOnThisMachineMayBeOpened) {
    const struct {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://tidewell.example/report-issue", true},
        {"HTTPS://tidewell.example/report-issue", true},
        {"http://localhost:3000/report-issue", true},
        {"http://127.0.0.1:3000/report-issue", true},
        {"http://tidewell.example/report-issue", false},
        {"http://127.0.0.1.tidewell.example/report-issue", false},
        {"/report-issue?source=macos", false},
        {"https:/report-issue", false},
        {"file:///report-issue", false},
        {"javascript:alert(1)//report-issue", false},
        {"tidewell://auth/report-issue", false},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(isOpenableIssueReportURL(URL::fromString(testCase.url).value()), testCase.openable) << testCase.url;
}

class ErrorDetailsViewTest : public DesignTest {
protected:
    std::shared_ptr<const ErrorDetailsServices> services(const char* signInURL = "https://tidewell.example/sign-in") {
        return std::make_shared<const ErrorDetailsServices>(ErrorDetailsServices{
            .pasteboard = pasteboard,
            .signInURL = URL::fromString(signInURL).value(),
            .openURL = [this](const URL& url) { opened.push_back(url); },
            .logger = platform::Logger("tests", "ErrorDetails", log),
        });
    }
    const Node& show(std::optional<std::string> details, const char* signInURL = "https://tidewell.example/sign-in") {
        shown = host(
            ErrorDetailsView{"Tidewell could not stop your focus timer.", std::move(details), services(signInURL)});
        return shown->tree();
    }
    bool press(std::string_view title) {
        const Node* text = shown->tree().findText(title);
        EXPECT_NE(text, nullptr) << title;
        return text && shown->press(*text->enclosing<kind::Button>());
    }

    std::shared_ptr<platform::InMemoryPasteboard> pasteboard = std::make_shared<platform::InMemoryPasteboard>();
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
    std::vector<URL> opened;
    std::shared_ptr<platform::ui::ViewHost> shown;
};

TEST_F(ErrorDetailsViewTest, WithoutDetailsShowsTheTitleAndReportsWithoutADescription) {
    for (const std::optional<std::string>& details :
         {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{"  \n \n"}}) {
        opened.clear();
        const Node& tree = show(details);
        EXPECT_NE(tree.findText("Tidewell could not stop your focus timer."), nullptr);
        EXPECT_EQ(tree.findText("Error details"), nullptr);
        ASSERT_TRUE(press("Report issue"));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(
            opened.front().queryItems(),
            (std::vector<URLQueryItem>{{"source", "macos"}, {"title", "Tidewell could not stop your focus timer."}}));
    }
}

TEST_F(ErrorDetailsViewTest, DetailsShowCollapsedThenRedactedUntrimmedAndCopyReplacesThePasteboard) {
    const std::string details = "\nType: ClientError\nDescription: Bearer abc.def token=secret&x=1\n";
    const std::string redacted = "\nType: ClientError\nDescription: Bearer [redacted] token=[redacted]&x=1\n";
    show(details);
    const Node* disclosure = shown->tree().findText("Error details")->enclosing<kind::DisclosureGroup>();
    ASSERT_NE(disclosure, nullptr);
    EXPECT_EQ(shown->tree().findText(redacted), nullptr);
    EXPECT_EQ(shown->tree().findText("Copy details"), nullptr);

    ASSERT_TRUE(shown->toggle(*disclosure));
    const Node* text = shown->tree().findText(redacted);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->modifier<platform::ui::TextSelection>()->enabled);
    EXPECT_EQ(shown->tree().find([](const Node& node) { return node.findText("secret") != nullptr; }), nullptr);

    pasteboard->setString("something copied before");
    ASSERT_TRUE(press("Copy details"));
    EXPECT_EQ(pasteboard->string(), redacted);

    ASSERT_TRUE(press("Report issue"));
    ASSERT_EQ(opened.size(), 1u);
    const auto items = opened.front().queryItems().value();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2],
              (URLQueryItem{"description", "Type: ClientError\nDescription: Bearer [redacted] token=[redacted]&x=1"}));
}

TEST_F(ErrorDetailsViewTest, AReportThatWouldNotOpenAsAWebPageIsLoggedInsteadWithoutItsContents) {
    for (const char* base :
         {"tidewell.example/sign-in", "http://tidewell.example/sign-in", "ftp://tidewell.example/"}) {
        show("token=secret", base);
        ASSERT_TRUE(press("Report issue"));
    }
    EXPECT_TRUE(opened.empty());
    const auto messages = log->messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].find("scheme none"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("scheme http"), std::string::npos) << messages[1];
    for (const auto& message : messages) EXPECT_EQ(message.find("could not stop"), std::string::npos) << message;

    show(std::nullopt, "http://localhost:3000/sign-in");
    ASSERT_TRUE(press("Report issue"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(
        opened.front().absoluteString(),
        "http://localhost:3000/report-issue?source=macos&title=Tidewell%20could%20not%20stop%20your%20focus%20timer.");
}

}  // namespace
}  // namespace tidewell
