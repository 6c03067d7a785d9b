#pragma once

#include "platform/ui/FontRegistry.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace tidewell::platform::ui {

// Where a page loads a face's file from; given none, the file is embedded.
using FontURL = std::function<std::string(std::string_view faceName)>;

// @font-face rules for the registered faces among `faces`; unregistered faces
// are left to the fallback family. Each rule's source is the file embedded as
// base64, or the URL `urlOf` gives when there is one.
std::string fontFaceRules(const std::set<std::string>& faces, const FontRegistry& fonts, const FontURL& urlOf = {});

}  // namespace tidewell::platform::ui
