/*
 * Keeps one process-wide map from face name, taken from the file's stem, to its font file;
 * registration fills it and lookups read it.
 */
#include "platform/ui/FontRegistry.h"

namespace tidewell::platform::ui {

FontRegistry& FontRegistry::shared() {
    static FontRegistry registry;
    return registry;
}

bool FontRegistry::registerFontFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return false;
    // emplace keeps the first file for a stem, so "Inter.ttf" then "Inter.otf" registers only the
    // first and answers false.
    return faces_.emplace(file.stem().string(), file).second;
}

std::optional<std::filesystem::path> FontRegistry::fileOf(const std::string& faceName) const {
    const auto face = faces_.find(faceName);
    if (face == faces_.end()) return std::nullopt;
    return face->second;
}

}  // namespace tidewell::platform::ui
