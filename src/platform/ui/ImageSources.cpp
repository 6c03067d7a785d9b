/*
 * Turns an image file into a data: URL that a page can embed. The extension picks the media type
 * from a fixed table, the file must be a regular file of at most 1 MB, and its bytes are read
 * whole and base64-encoded. Any refusal or read failure yields an empty string.
 */
#include "platform/ui/ImageSources.h"

#include "platform/foundation/Base64.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

namespace tidewell::platform::ui {

namespace {

constexpr std::uintmax_t largestImage = 1024 * 1024;

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> imageTypes{{
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".svg", "image/svg+xml"},
}};

}  // namespace

std::string embeddedImage(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    std::string_view type;
    for (const auto& [suffix, mediaType] : imageTypes)
        if (extension == suffix) type = mediaType;
    std::error_code error;
    // An unknown extension leaves `type` empty. The match is case-sensitive, so ".PNG" is refused.
    if (type.empty() || !std::filesystem::is_regular_file(file, error) ||
        std::filesystem::file_size(file, error) > largestImage || error)
        return {};
    std::ifstream input(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    if (!input.good() && !input.eof()) return {};
    return "data:" + std::string(type) + ";base64," + encodeBase64(bytes);
}

}  // namespace tidewell::platform::ui
