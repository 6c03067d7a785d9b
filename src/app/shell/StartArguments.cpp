#include "app/shell/StartArguments.h"

#include "account/AuthCallbackParser.h"
#include "app/common/AppEnvironment.h"
#include "platform/foundation/TerminalText.h"

#include <fmt/format.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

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

// Only the scheme is looked at here; the sign-in checks the rest.
bool isCallbackURL(std::string_view argument) {
    const auto colon = argument.find(':');
    return colon != std::string_view::npos && AuthCallbackParser::isCallbackScheme(argument.substr(0, colon));
}

// Of a refused argument, as much as a reader needs to recognise it.
constexpr std::size_t shownArgumentBytes = 64;

// The argument as the terminal should print it, not act on it, and a long
// one cut with a note of its size.
std::string shownArgument(std::string_view argument) {
    std::int32_t end = static_cast<std::int32_t>(std::min(argument.size(), shownArgumentBytes));
    // Not within a character: back to its start when the byte at the cut continues one begun before it. A stray
    // continuation byte begins nothing, so the cut stays.
    if (static_cast<std::size_t>(end) < argument.size())
        U8_SET_CP_START(reinterpret_cast<const std::uint8_t*>(argument.data()), 0, end);
    std::string shown = platform::quotedForTerminal(argument.substr(0, end));
    if (static_cast<std::size_t>(end) < argument.size())
        shown += fmt::format(" (cut: the argument has {} bytes)", argument.size());
    return shown;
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
    if (!isCallbackURL(argument)) return refuse(fmt::format("unknown argument {}", shownArgument(argument)));
    started.callbackURL = std::string(argument);
    return started;
}

std::string StartArguments::secondStartMessage() const {
    return callbackURL.value_or(std::string(showMessage));
}

}  // namespace tidewell::app
