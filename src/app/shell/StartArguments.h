#pragma once

#include "platform/foundation/InfoDictionary.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tidewell::app {

// What a later start without a URL hands the running instance.
inline constexpr std::string_view showMessage = "show";

// What the command line asks of a start of the program. Only a start that
// runs reaches the running instance, the keyring or any file.
struct StartArguments {
    enum class Action {
        // Starts Tidewell, or hands the running one `secondStartMessage()`.
        run,
        // Makes this program the user's handler of "tidewell:" links.
        registerURLHandler,
        // Prints `output` and `error` and exits with `exitStatus`.
        answer,
    };

    // `arguments` are those after the program's name.
    static StartArguments parse(std::span<const char* const> arguments, const platform::InfoDictionary& info);

    // The sign-in callback when it was started with one, else "show".
    std::string secondStartMessage() const;

    Action action = Action::run;
    std::optional<std::string> callbackURL;
    std::string output;
    std::string error;
    int exitStatus = 0;
};

}  // namespace tidewell::app
