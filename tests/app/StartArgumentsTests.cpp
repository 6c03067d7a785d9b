#include "app/shell/StartArguments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tidewell::app {
namespace {

using ::testing::HasSubstr;
using Action = StartArguments::Action;

TEST(StartArguments, RunsOnlyForNothingOrACallbackAndAnswersEverythingElse) {
    const platform::InfoDictionary info(
        {{"CFBundleShortVersionString", std::string("0.1.0")}, {"CFBundleVersion", std::string("412")}});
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
        if (test.action != Action::answer) {
            EXPECT_EQ(parsed.secondStartMessage(), test.message);
            continue;
        }
        EXPECT_EQ(parsed.exitStatus, test.exitStatus);
        // Help and the version go to standard output; a refusal to standard error alone.
        const auto& printed = test.exitStatus == 0 ? parsed.output : parsed.error;
        EXPECT_EQ(test.exitStatus == 0 ? parsed.error : parsed.output, "");
        for (const auto& part : test.printed) EXPECT_THAT(printed, HasSubstr(part));
    }
}

TEST(StartArguments, TheVersionOfAProgramWithoutItsInfoSaysSo) {
    EXPECT_EQ(StartArguments::parse(std::vector<const char*>{"--version"}, {}).output, "Tidewell ?.?.? (build ?)\n");
}

}  // namespace
}  // namespace tidewell::app
