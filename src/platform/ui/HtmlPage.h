#pragma once

#include "platform/ui/FontRegistry.h"
#include "platform/ui/Node.h"

#include <string>
#include <string_view>

namespace tidewell::platform::ui {

// Writes a rendered tree as one self-contained page: inline CSS and SVG, the
// registered font files it uses embedded, colours resolved for the appearance
// each node was built in, accessibility as ARIA, and every interactive node
// carrying its stable identity in "data-node". All text is escaped.
class HtmlPage final {
public:
    struct Options {
        std::string title = "Tidewell";
        const FontRegistry* fonts = &FontRegistry::shared();
    };

    static std::string render(const Node& root, const Options& options);
};

// Text made safe to stand in HTML content and in quoted attribute values.
std::string escapeHtml(std::string_view text);

}  // namespace tidewell::platform::ui
