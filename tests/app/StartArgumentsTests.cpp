/*
 * Checks how StartArguments::parse turns a program's command-line words and its info dictionary
 * into an action: run, register the URL handler, or answer and exit. Each test feeds a table of
 * cases through parse and compares the action, the message a second start would hand the running
 * instance, the exit status, and what lands on standard output versus standard error. Refused
 * arguments are checked byte for byte, including their escaping and the cut of long input. The
 * accepted URL schemes are checked against AuthCallbackParser too, so that start-up and sign-in
 * take the same links.
 */
#include "app/shell/StartArguments.h"

#include "account/AuthCallbackParser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tidewell::app {
namespace {

using ::testing::HasSubstr;
using Action = StartArguments::Action;

TEST(StartArguments, RunsOnlyForNothingOrACallbackAndAnswersEverythingElse) {
    // The two keys feed the version line, short version first and build second: "0.1.0" and "412"
    // give "Tidewell 0.1.0 (build 412)".
    const platform::InfoDictionary info(
        {{"CFBundleShortVersionString", std::string("0.1.0")}, {"CFBundleVersion", std::string("412")}});
    // Cases that run or register leave exitStatus and printed at their defaults, because only the
    // action and the message are checked for them.
    struct Case {
        const char* name;
        std::vector<const char*> arguments;
        Action action;
        // For a run, what a second start hands the running one.
        std::string message;
        int exitStatus = 0;
        std::vector<std::string> printed = {};
    };
    const Case cases[] = {
        {"nothing", {}, Action::run, "show"},
        {"the sign-in callback", {"tidewell://auth/callback?token=x"}, Action::run, "tidewell://auth/callback?token=x"},
        {"its scheme in capitals",
         {"TIDEWELL://auth/callback?token=x"},
         Action::run,
         "TIDEWELL://auth/callback?token=x"},
        {"registration", {"--register-url-handler"}, Action::registerURLHandler, "show"},
        {"help",
         {"--help"},
         Action::answer,
         "",
         0,
         {"menu-bar focus app", "Usage: tidewell [tidewell://… callback URL]", "--register-url-handler", "--help",
          "--version"}},
        {"the version", {"--version"}, Action::answer, "", 0, {"Tidewell 0.1.0 (build 412)\n"}},
        {"a stray word", {"bogus"}, Action::answer, "", 2, {"unknown argument \"bogus\"", "tidewell --help"}},
        {"an option it does not have", {"-h"}, Action::answer, "", 2, {"unknown argument \"-h\""}},
        {"another scheme's URL", {"https://example.com/"}, Action::answer, "", 2, {"\"https://example.com/\""}},
        {"a word after the callback",
         {"tidewell://auth/callback?token=x", "extra"},
         Action::answer,
         "",
         2,
         {"one argument at most"}},
        {"help and the version", {"--help", "--version"}, Action::answer, "", 2, {"one argument at most"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto parsed = StartArguments::parse(test.arguments, info);
        EXPECT_EQ(parsed.action, test.action);
        // For run and registration only the second-start message matters: "show" when no URL was
        // given, otherwise the URL exactly as typed, capitals included.
        if (test.action != Action::answer) {
            EXPECT_EQ(parsed.secondStartMessage(), test.message);
            continue;
        }
        EXPECT_EQ(parsed.exitStatus, test.exitStatus);
        // Help and the version go to standard output; a refusal to standard error alone.
        const auto& printed = test.exitStatus == 0 ? parsed.output : parsed.error;
        // The stream that was not chosen must stay empty, so help never goes to standard error and
        // a refusal never goes to standard output.
        EXPECT_EQ(test.exitStatus == 0 ? parsed.error : parsed.output, "");
        // Each expected part is a substring check, so the order of the parts within the printed
        // text is not tested.
        for (const auto& part : test.printed) EXPECT_THAT(printed, HasSubstr(part));
    }
}

// Any refused argument gives exit status 2 and one fixed error line. The argument is quoted, and
// its escape sequences, control bytes and format characters print as visible escapes. It is also
// cut to 64 bytes without splitting a UTF-8 character.
TEST(StartArguments, ARefusedArgumentIsPrintedEscapedAndCut) {
    struct Case {
        const char* name;
        std::string argument;
        std::string printed;  // between "unknown argument " and the line's end
    };
    // At 131071 bytes, only the first 64 are shown, followed by the full byte count.
    const std::string longArgument(131'071, 'x');
    // "é" is two bytes: a cut that would split it keeps the whole of it out.
    const std::string splitAtTheCut = std::string(63, 'a') + "\xc3\xa9tail";
    // The 65th byte is a lone 0x80, so the cut at 64 falls cleanly between two characters.
    const std::string strayAfterTheCut = std::string(64, 'a') + "\x80tail";
    // The 62 'a' bytes plus the two bytes of "é" fill bytes 1 to 64, so "é" is shown whole and
    // only the stray byte falls past the cut.
    const std::string wholeThenStray = std::string(62, 'a') + "\xc3\xa9\x80tail";
    // U+202E's three bytes straddle the cut.
    const std::string formatAtTheCut = std::string(62, 'a') + "\u202etail";
    const Case cases[] = {
        {"escape sequences and control bytes", "bogus\x1b[2J\x1b[31mRED\a\x01\ttab\r\x7f",
         R"("bogus\x1b[2J\x1b[31mRED\x07\x01\x09tab\x0d\x7f")"},
        {"C1 controls, written as UTF-8 or as bare bytes",
         "csi\xc2\x9b"
         "31m bare\x9b"
         "31m",
         R"("csi\u{009b}31m bare\x9b31m")"},
        {"bytes that are not UTF-8", "bad\xff\xc3(", R"("bad\xff\xc3(")"},
        {"quotes and backslashes", R"(say "a\b")", R"("say \"a\\b\"")"},
        {"format characters, which reorder or hide text",
         "pay\u202egnp.exe \u200bzero \u2066iso\u2069 bom\ufeff soft\u00adhy tag\U000e0001",
         R"("pay\u{202e}gnp.exe \u{200b}zero \u{2066}iso\u{2069} bom\u{feff} soft\u{00ad}hy tag\u{e0001}")"},
        {"readable text of any script, unchanged", "Übung—日本", "\"Übung—日本\""},
        // Right-to-left letters, combining marks, a no-break space and emoji are shown, not escaped: only their
        // format characters (the joiner) are.
        {"right-to-left letters, marks, spaces and emoji beside format characters",
         "\u05e9\u05dc\u05d5\u05dd e\u0301 a\u00a0b \U0001f469\u200d\U0001f4bb",
         "\"\u05e9\u05dc\u05d5\u05dd e\u0301 a\u00a0b \U0001f469\\u{200d}\U0001f4bb\""},
        {"a long argument", longArgument, "\"" + std::string(64, 'x') + "\" (cut: the argument has 131071 bytes)"},
        {"a character at the cut", splitAtTheCut,
         "\"" + std::string(63, 'a') + "\" (cut: the argument has " + std::to_string(splitAtTheCut.size()) + " bytes)"},
        // A stray continuation byte past the cut continues no character: the 64 bytes before it are all shown.
        {"a stray continuation byte after the 64th", strayAfterTheCut,
         "\"" + std::string(64, 'a') + "\" (cut: the argument has " + std::to_string(strayAfterTheCut.size()) +
             " bytes)"},
        {"a whole character, then a stray continuation byte, at the cut", wholeThenStray,
         "\"" + std::string(62, 'a') + "é\" (cut: the argument has " + std::to_string(wholeThenStray.size()) +
             " bytes)"},
        {"a format character at the cut", formatAtTheCut,
         "\"" + std::string(62, 'a') + "\" (cut: the argument has " + std::to_string(formatAtTheCut.size()) +
             " bytes)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // An empty info dictionary is enough here, since a refusal does not print the version.
        const auto parsed = StartArguments::parse(std::vector<const char*>{test.argument.c_str()}, {});
        EXPECT_EQ(parsed.exitStatus, 2);
        EXPECT_EQ(parsed.error,
                  "tidewell: unknown argument " + test.printed + "\nRun \"tidewell --help\" for what it takes.\n");
    }
}

// A start hands the running Tidewell just the links that its sign-in then reads.
TEST(StartArguments, TakesTheCallbackSchemeByTheSignInsOwnRule) {
    // Only "tidewell" in any mix of capitals passes; a letter short or extra, a space, a trailing
    // tab or an empty scheme is refused.
    const std::pair<std::string, bool> schemes[] = {
        {"tidewell", true},   {"TIDEWELL", true},   {"Tidewell", true},   {"tIdEwElL", true},    {"tidewel", false},
        {"tidewells", false}, {"xtidewell", false}, {"tide well", false}, {"tidewell\t", false}, {"", false},
    };
    for (const auto& [scheme, accepted] : schemes) {
        SCOPED_TRACE(scheme);
        const std::string url = scheme + "://auth/callback?token=x";
        const bool started = StartArguments::parse(std::vector<const char*>{url.c_str()}, {}).action == Action::run;
        const auto parsed = platform::URL::fromString(url);
        // If URL::fromString yields nothing, as it may for an empty scheme, the link counts as not
        // signed in.
        const bool signedIn = parsed && AuthCallbackParser::parse(*parsed).has_value();
        EXPECT_EQ(started, accepted);
        // Checking both results against the same expected value keeps the start-up rule and
        // AuthCallbackParser's rule in step.
        EXPECT_EQ(signedIn, accepted);
    }
}

TEST(StartArguments, TheVersionOfAProgramWithoutItsInfoSaysSo) {
    // Without the version keys, each part of the version line becomes question marks.
    EXPECT_EQ(StartArguments::parse(std::vector<const char*>{"--version"}, {}).output, "Tidewell ?.?.? (build ?)\n");
}

}  // namespace
}  // namespace tidewell::app
