#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tidewell {

// A component of the desktop session that the user could never mean to block.
struct DesktopComponent {
    std::string_view desktopId;
    std::string_view program;
};

// The desktop session's own shell, settings and file manager (GNOME and KDE
// Plasma): choosing them is refused, and their programs are never ended.
std::span<const DesktopComponent> protectedDesktopComponents();

// Why a program is never ended, whatever is chosen.
enum class ProtectedProgram {
    desktopComponent,
    // Holds the user's secrets, Tidewell's sign-in among them.
    keyring,
    // Opens links and files for every program, Tidewell's own pages among them.
    opener,
    // The session's bus, service manager, sound or display server, or a portal:
    // ending one ends much of the session, the keyring with its bus.
    sessionService,
    tidewell,
};

// By a program's file name, or by the kernel's 15 bytes of it.
std::optional<ProtectedProgram> protectedProgram(std::string_view programName);
// The shells that interpret commands for many programs: one that runs no
// script and no command is the user's own.
bool isShellProgram(std::string_view programName);
// The name of a web browser by its program's: the pages and web apps it hosts
// live in its own processes.
std::optional<std::string_view> browserName(std::string_view programName);

}  // namespace tidewell
