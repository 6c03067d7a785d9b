/*
 * Sorts a running program, by its file name, into the reasons it must never be ended, and also
 * says whether it is a shell or a web browser. The fixed tables below hold the names. Every table
 * but the shells is matched through isNamed, which accepts three kinds of match: an exact name,
 * any name in a "*" family, and a name the kernel cut to 15 bytes. protectedProgram tries its
 * tables in a fixed order and reports the first reason that matches.
 */
#include "blocking/apps/ProtectedPrograms.h"

#include <algorithm>
#include <array>

namespace tidewell {
namespace {

// Each entry pairs a desktop ID with a program; protectedProgram matches only the program column,
// so gnome-control-center appears twice under two IDs without harm.
constexpr std::array<DesktopComponent, 7> protectedComponents{{
    {"org.gnome.Shell", "gnome-shell"},
    {"org.gnome.Settings", "gnome-control-center"},
    {"gnome-control-center", "gnome-control-center"},
    {"org.gnome.Nautilus", "nautilus"},
    {"org.kde.plasmashell", "plasmashell"},
    {"systemsettings", "systemsettings"},
    {"org.kde.dolphin", "dolphin"},
}};

// A trailing "*" stands for any versioned or suffixed name of the family.
constexpr std::array<std::string_view, 5> keyringPrograms{
    "gnome-keyring-daemon", "kwalletd*", "ksecretd*", "kwallet-query", "gcr-ssh-agent",
};

// Families such as "kde-open*" also take versioned names, "kde-open5" for one.
constexpr std::array<std::string_view, 16> openerPrograms{
    "xdg-open",   "xdg-email", "gio",        "gio-launch-desktop", "gtk-launch", "gtk4-launch", "kde-open*", "exo-open",
    "kioclient*", "kfmclient", "gnome-open", "gvfs-open",          "mimeopen",   "handlr",      "mimeo",     "kstart*",
};

// The session's own services: its bus, the user's service manager, the sound
// and display servers and the portals.
constexpr std::array<std::string_view, 15> sessionServicePrograms{
    "dbus-daemon",
    "dbus-broker",
    "dbus-broker-launch",
    "systemd",
    "pipewire",
    "pipewire-pulse",
    "wireplumber",
    "pulseaudio",
    "Xorg",
    "Xwayland",
    "kwin_wayland",
    "kwin_x11",
    "xdg-desktop-portal*",
    "xdg-document-portal",
    "xdg-permission-store",
};

// "tidewell-browser-host" has 21 bytes; the kernel shows it as "tidewell-browse", which still
// matches through the 15-byte rule in isNamed.
constexpr std::array<std::string_view, 2> tidewellPrograms{"tidewell", "tidewell-browser-host"};

// Matched by exact equality only, with no families and no cut names.
constexpr std::array<std::string_view, 9> shellPrograms{"sh",   "bash", "dash", "zsh", "ksh",
                                                        "mksh", "fish", "csh",  "tcsh"};

// A browser's program pattern with the name shown for it.
struct Browser {
    std::string_view program;
    std::string_view name;
};

// The first match in this order wins. "chromium-browser" seen as its 15-byte form
// "chromium-browse" matches only its own entry, since "chromium" needs an exact match.
constexpr std::array<Browser, 19> browserPrograms{{
    {"chromium", "Chromium"},
    {"chromium-browser", "Chromium"},
    {"chrome", "Google Chrome"},
    {"google-chrome*", "Google Chrome"},
    {"brave", "Brave"},
    {"brave-browser*", "Brave"},
    {"msedge", "Microsoft Edge"},
    {"microsoft-edge*", "Microsoft Edge"},
    {"vivaldi*", "Vivaldi"},
    {"opera", "Opera"},
    {"firefox*", "Firefox"},
    {"librewolf", "LibreWolf"},
    {"waterfox*", "Waterfox"},
    {"floorp", "Floorp"},
    {"epiphany*", "Web"},
    {"falkon", "Falkon"},
    {"qutebrowser", "qutebrowser"},
    {"midori", "Midori"},
    {"thorium-browser", "Thorium"},
}};

// The kernel keeps at most 15 bytes of a program's name.
constexpr std::size_t commandLength = 15;

// A name matches on equality, on a family prefix once the "*" is dropped, or, when it is exactly
// 15 bytes long, on being the start of the pattern's stem. For example, "xdg-desktop-por" matches
// "xdg-desktop-portal*". An empty name never matches.
bool isNamed(std::string_view pattern, std::string_view name) {
    if (name.empty()) return false;
    const bool family = pattern.ends_with('*');
    if (family) pattern.remove_suffix(1);
    if (name == pattern || (family && name.starts_with(pattern))) return true;
    return name.size() == commandLength && pattern.starts_with(name);
}

// True as soon as any pattern in the table matches the name.
template <std::size_t Size>
bool isAnyOf(const std::array<std::string_view, Size>& patterns, std::string_view name) {
    return std::ranges::any_of(patterns, [name](std::string_view pattern) { return isNamed(pattern, name); });
}

}  // namespace

// A view of the static table, valid for the whole run.
std::span<const DesktopComponent> protectedDesktopComponents() {
    return protectedComponents;
}

// A name found in more than one table gets the reason of the first table tried: desktop
// components, then keyrings, session services, openers and Tidewell's own programs.
std::optional<ProtectedProgram> protectedProgram(std::string_view programName) {
    if (std::ranges::any_of(protectedComponents,
                            [programName](const auto& component) { return isNamed(component.program, programName); }))
        return ProtectedProgram::desktopComponent;
    if (isAnyOf(keyringPrograms, programName)) return ProtectedProgram::keyring;
    if (isAnyOf(sessionServicePrograms, programName)) return ProtectedProgram::sessionService;
    if (isAnyOf(openerPrograms, programName)) return ProtectedProgram::opener;
    if (isAnyOf(tidewellPrograms, programName)) return ProtectedProgram::tidewell;
    return std::nullopt;
}

// Exact comparison, so a cut or versioned name is not taken for a shell.
bool isShellProgram(std::string_view programName) {
    return std::ranges::find(shellPrograms, programName) != shellPrograms.end();
}

// Returns the display name of the first entry in table order that matches, or nothing.
std::optional<std::string_view> browserName(std::string_view programName) {
    const auto browser = std::ranges::find_if(
        browserPrograms, [programName](const Browser& each) { return isNamed(each.program, programName); });
    if (browser == browserPrograms.end()) return std::nullopt;
    return browser->name;
}

}  // namespace tidewell
