#pragma once

#include "platform/foundation/ProcessEnvironment.h"

#include <filesystem>
#include <optional>

namespace tidewell::platform {

// The image file of a desktop entry's icon: its "Icon" key when that is an
// absolute path to a file, else the name looked up in the hicolor icon theme
// (scalable first, then the sizes nearest 48 pixels) under every XDG data
// folder, then in /usr/share/pixmaps. No value when nothing is found; callers
// then draw a generic application symbol.
std::optional<std::filesystem::path> desktopEntryIcon(const std::filesystem::path& desktopEntry,
                                                      const ProcessEnvironment& environment);

}  // namespace tidewell::platform
