/*
 * Finds the note an application's row shows when blocking cannot end it. It asks the process
 * matcher which program the launch starts, then checks in turn for browser hosting, a shell and
 * the kinds of protected program.
 */
#include "blocking/apps/AppEnforcementNote.h"

#include "blocking/apps/DesktopEntryProcessMatcher.h"
#include "blocking/apps/ProtectedPrograms.h"

#include <fmt/format.h>

namespace tidewell {

std::optional<std::string> appEnforcementNote(const DesktopEntryLaunch& launch) {
    const auto program = DesktopEntryProcessMatcher::launchedProgram(launch);
    // An entry whose Exec names no command yields no program, so it gets no note.
    if (!program) return std::nullopt;
    // This is checked first, and launchedProgram sets hostedByBrowser only when browserName
    // matched the name, so the dereference has a value.
    if (program->hostedByBrowser)
        return fmt::format("Runs inside {}: block its site instead", *browserName(program->name));
    if (isShellProgram(program->name)) return "Runs a shell, which Tidewell never ends";
    const auto kind = protectedProgram(program->name);
    if (!kind) return std::nullopt;
    switch (*kind) {
        case ProtectedProgram::opener:
            return fmt::format("Opens through {}: block its site instead", program->name);
        case ProtectedProgram::keyring:
            return "Runs the keyring, which Tidewell never ends";
        case ProtectedProgram::sessionService:
            return "Runs a service of the session, which Tidewell never ends";
        case ProtectedProgram::desktopComponent:
            return "Runs part of the desktop, which Tidewell never ends";
        case ProtectedProgram::tidewell:
            return "Runs Tidewell, which never ends itself";
    }
    return std::nullopt;
}

}  // namespace tidewell
