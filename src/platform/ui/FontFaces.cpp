#include "platform/ui/FontFaces.h"

#include "platform/foundation/Base64.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

namespace tidewell::platform::ui {

namespace {

// A face name stands unquoted by HTML inside the style sheet, so only plain names are written.
bool isPlainName(std::string_view face) {
    return !face.empty() && std::ranges::all_of(face, [](char letter) {
        return std::isalnum(static_cast<unsigned char>(letter)) || letter == '-' || letter == '_';
    });
}

// A style sheet is raw text in HTML: a URL that could end its string or the
// style element is not written.
bool isPlainURL(std::string_view url) {
    return std::ranges::all_of(url, [](char letter) {
        return std::isalnum(static_cast<unsigned char>(letter)) ||
               std::string_view("-._~/:?=&%+").find(letter) != std::string_view::npos;
    });
}

std::string embedded(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    return "data:font/ttf;base64," + encodeBase64(bytes);
}

}  // namespace

std::string fontFaceRules(const std::set<std::string>& faces, const FontRegistry& fonts, const FontURL& urlOf) {
    std::string rules;
    for (const auto& face : faces) {
        if (!isPlainName(face)) continue;
        const auto file = fonts.fileOf(face);
        if (!file) continue;
        const std::string source = urlOf ? urlOf(face) : embedded(*file);
        if (urlOf && !isPlainURL(source)) continue;
        rules += fmt::format("@font-face{{font-family:\"{}\";src:url(\"{}\") format(\"truetype\")}}\n", face, source);
    }
    return rules;
}

}  // namespace tidewell::platform::ui
