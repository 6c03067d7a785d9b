#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tidewell::platform::ui {

// Where a page loads an image file from.
using ImageURL = std::function<std::string(const std::filesystem::path& file)>;
// A plain function as an image URL, which a written page can name.
using ImageSource = std::string (*)(const std::filesystem::path& file);

// The file as a data: URL when it is a PNG, JPEG or SVG image of at most 1 MB
// that can be read; an empty source otherwise, which draws nothing.
std::string embeddedImage(const std::filesystem::path& file);

}  // namespace tidewell::platform::ui
