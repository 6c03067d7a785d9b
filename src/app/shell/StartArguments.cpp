#include "app/shell/StartArguments.h"

#include "app/common/AppEnvironment.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace tidewell::app {
namespace {

constexpr std::string_view usage =
    "Tidewell, a menu-bar focus app: while a focus session or a routine runs, it\n"
    "blocks distracting websites and applications.\n"
    "\n"
    "Usage: tidewell [tidewell://… callback URL]\n"
    "       tidewell --register-url-handler\n"
    "       tidewell --help | --version\n"
    "\n"
    "Without a URL it starts Tidewell, or brings up the one that runs. With the\n"
    "sign-in callback (tidewell://auth/callback?token=…) it hands that to Tidewell.\n"
    "\n"
    "Options:\n"
    "  --register-url-handler  make this program your handler of tidewell: links\n"
    "  --help                  print this help and exit\n"
    "  --version               print the version and build and exit\n";

// A URL's scheme is matched without regard to case; the sign-in itself checks the rest.
bool isCallbackURL(std::string_view argument) {
    constexpr std::string_view scheme = "tidewell:";
    return argument.size() >= scheme.size() &&
           std::ranges::equal(argument.substr(0, scheme.size()), scheme, [](char given, char expected) {
               return std::tolower(static_cast<unsigned char>(given)) == expected;
           });
}

StartArguments answer(std::string output, std::string error, int exitStatus) {
    StartArguments answered;
    answered.action = StartArguments::Action::answer;
    answered.output = std::move(output);
    answered.error = std::move(error);
    answered.exitStatus = exitStatus;
    return answered;
}

StartArguments refuse(std::string_view problem) {
    return answer({}, fmt::format("tidewell: {}\nRun \"tidewell --help\" for what it takes.\n", problem), 2);
}

}  // namespace

StartArguments StartArguments::parse(std::span<const char* const> arguments, const platform::InfoDictionary& info) {
    if (arguments.empty()) return {};
    if (arguments.size() > 1) return refuse("it takes one argument at most");
    const std::string_view argument = arguments.front();
    if (argument == "--help") return answer(std::string(usage), {}, 0);
    if (argument == "--version") {
        return answer(fmt::format("Tidewell {} (build {})\n", bundleShortVersionString(info), bundleBuildVersion(info)),
                      {}, 0);
    }
    StartArguments started;
    if (argument == "--register-url-handler") {
        started.action = Action::registerURLHandler;
        return started;
    }
    if (!isCallbackURL(argument)) return refuse(fmt::format("unknown argument \"{}\"", argument));
    started.callbackURL = std::string(argument);
    return started;
}

std::string StartArguments::secondStartMessage() const {
    return callbackURL.value_or(std::string(showMessage));
}

}  // namespace tidewell::app
