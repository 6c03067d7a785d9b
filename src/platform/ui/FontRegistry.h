#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tidewell::platform::ui {

// The font files registered for this process, by face name. A face asked for
// by a name that was never registered is drawn with a substitute.
class FontRegistry final {
public:
    static FontRegistry& shared();

    // Registers the font file, whose name is its face name; answers false for
    // a file that is missing or a face already registered.
    bool registerFontFile(const std::filesystem::path& file);
    std::optional<std::filesystem::path> fileOf(const std::string& faceName) const;
    const std::map<std::string, std::filesystem::path>& faces() const { return faces_; }

private:
    std::map<std::string, std::filesystem::path> faces_;
};

}  // namespace tidewell::platform::ui
