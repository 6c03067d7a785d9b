/*
 * Holds a fixed table of symbol drawings, keyed by symbol name, each with a spoken name and its
 * SVG shapes on a 24-unit grid. The table is built once, on first use, and every public function
 * reads it. hasSymbolImage and symbolNames query it, and symbolSpokenName falls back to 'Image'.
 * The two SVG writers wrap the shapes, falling back to a dashed square through symbolShapes.
 * symbolImageSvg leaves colours as currentColor for the page to set, while symbolImageFile writes
 * the given colour in.
 */
#include "platform/ui/SymbolImage.h"

#include <map>
#include <vector>

namespace tidewell::platform::ui {

namespace {

// Shapes are stroked unless they say otherwise; "knockout" marks draw over a
// filled shape in white.
constexpr std::string_view knockout = R"( stroke="#fff")";

// A table entry. shapes is an owned string because some entries are put together by concatenation
// when the table is built.
struct Symbol {
    // What a screen reader says for it, in words, as the platform's own symbols carry one.
    std::string_view spokenName;
    std::string shapes;
};

// The function-local static is built on the first call, only once even when calls race, and lives
// until program exit, so views into it stay valid. Entries with a filled base append knockout to
// the mark drawn over it, giving that mark a white stroke instead of the current colour.
const std::map<std::string_view, Symbol>& symbols() {
    static const std::map<std::string_view, Symbol> drawings{
        {"app.badge",
         {"App",
          R"(<rect x="3" y="6" width="15" height="15" rx="4"/><circle cx="19" cy="5" r="3" fill="currentColor" stroke="none"/>)"}},
        {"arrow.down.circle.fill",
         {"Download",
          std::string(
              R"(<circle cx="12" cy="12" r="10" fill="currentColor" stroke="none"/><path d="M12 7v10M8 13l4 4 4-4")") +
              std::string(knockout) + "/>"}},
        {"arrow.right", {"Forward", R"(<path d="M4 12h16M14 6l6 6-6 6"/>)"}},
        {"arrow.triangle.2.circlepath",
         {"Refresh", R"(<path d="M4.5 11a7.5 7.5 0 0 1 13.5-4M19.5 13a7.5 7.5 0 0 1-13.5 4M18 3v4h-4M6 21v-4h4"/>)"}},
        {"arrow.up.right.square",
         {"Open", R"(<rect x="3" y="3" width="18" height="18" rx="3"/><path d="M9 15l6-6M10 9h5v5"/>)"}},
        {"book.pages",
         {"Book", R"(<rect x="5" y="3" width="14" height="18" rx="2"/><path d="M9 8h6M9 12h6M9 16h4"/>)"}},
        {"brain",
         {"Brain",
          R"(<path d="M12 5v15M12 5a3 3 0 0 0-5.5 1.5A3 3 0 0 0 4.5 11a3 3 0 0 0 1 5 3 3 0 0 0 6.5 3M12 5a3 3 0 0 1 5.5 1.5 3 3 0 0 1 2 4.5 3 3 0 0 1-1 5 3 3 0 0 1-6.5 3"/>)"}},
        {"calendar",
         {"Calendar", R"(<rect x="3" y="5" width="18" height="16" rx="2"/><path d="M3 10h18M8 3v4M16 3v4"/>)"}},
        {"checkmark.circle.fill",
         {"Checkmark",
          std::string(
              R"(<circle cx="12" cy="12" r="10" fill="currentColor" stroke="none"/><path d="M7.5 12.5l3 3 6-6.5")") +
              std::string(knockout) + "/>"}},
        {"checkmark.seal.fill",
         {"Verified",
          std::string(
              R"(<path d="M12 2l2.5 2 3.2-.3.8 3.1 2.7 1.8-1.2 3 1.2 3-2.7 1.8-.8 3.1-3.2-.3L12 22l-2.5-2-3.2.3-.8-3.1L2.8 15.4l1.2-3-1.2-3 2.7-1.8.8-3.1 3.2.3z" fill="currentColor" stroke="none"/><path d="M8 12.5l2.5 2.5 5.5-6")") +
              std::string(knockout) + "/>"}},
        {"checkmark.shield",
         {"Protected", R"(<path d="M12 3l8 3v6c0 5-3.5 8-8 9-4.5-1-8-4-8-9V6z"/><path d="M8.5 12l2.5 2.5 4.5-5"/>)"}},
        {"chevron.left", {"Back", R"(<path d="M15 5l-7 7 7 7"/>)"}},
        {"chevron.right", {"Forward", R"(<path d="M9 5l7 7-7 7"/>)"}},
        {"circle", {"Circle", R"(<circle cx="12" cy="12" r="9"/>)"}},
        {"cup.and.saucer.fill",
         {"Break",
          R"(<path d="M5 7h11v6a5 5 0 0 1-5 5h-1a5 5 0 0 1-5-5z" fill="currentColor"/><path d="M16 9h1.5a2.5 2.5 0 0 1 0 5H16M3 21h17"/>)"}},
        {"exclamationmark.arrow.triangle.2.circlepath",
         {"Sync problem",
          R"(<path d="M4.5 11a7.5 7.5 0 0 1 13.5-4M19.5 13a7.5 7.5 0 0 1-13.5 4M18 3v4h-4M6 21v-4h4M12 8.5v4M12 15.5v.5"/>)"}},
        {"exclamationmark.triangle.fill",
         {"Warning", std::string(R"(<path d="M12 3L22 20H2z" fill="currentColor"/><path d="M12 9v5M12 17v.5")") +
                         std::string(knockout) + "/>"}},
        {"gearshape",
         {"Settings",
          R"(<circle cx="12" cy="12" r="3"/><circle cx="12" cy="12" r="7"/><path d="M12 2v3M12 19v3M2 12h3M19 12h3M4.9 4.9l2.1 2.1M17 17l2.1 2.1M4.9 19.1L7 17M17 7l2.1-2.1"/>)"}},
        {"globe",
         {"Web", R"(<circle cx="12" cy="12" r="9"/><ellipse cx="12" cy="12" rx="4" ry="9"/><path d="M3 12h18"/>)"}},
        {"info.circle", {"Info", R"(<circle cx="12" cy="12" r="9"/><path d="M12 11v6M12 7.5v.5"/>)"}},
        {"macbook.and.iphone",
         {"Devices", R"(<path d="M4 6h11v8H4zM2 17h14"/><rect x="17.5" y="9" width="4.5" height="9" rx="1"/>)"}},
        {"minus", {"Remove", R"(<path d="M5 12h14"/>)"}},
        {"pencil", {"Edit", R"(<path d="M4 20l4-1 11-11-3-3L5 16z"/>)"}},
        {"play.fill", {"Play", R"(<path d="M7 4.5v15l13-7.5z" fill="currentColor"/>)"}},
        {"plus", {"Add", R"(<path d="M12 5v14M5 12h14"/>)"}},
        {"questionmark.circle",
         {"Help",
          R"(<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.4-1 .9-1 1.7v.5M12 17v.5"/>)"}},
        {"rectangle.grid.2x2",
         {"Grid",
          R"(<rect x="3" y="4" width="8" height="7" rx="1.5"/><rect x="13" y="4" width="8" height="7" rx="1.5"/><rect x="3" y="13" width="8" height="7" rx="1.5"/><rect x="13" y="13" width="8" height="7" rx="1.5"/>)"}},
        {"rectangle.stack.badge.play",
         {"Sessions",
          R"(<rect x="3" y="8" width="15" height="12" rx="2"/><path d="M6 5h12M8.5 2h8"/><path d="M9 11v6l5-3z" fill="currentColor"/>)"}},
        {"slider.horizontal.3",
         {"Settings",
          R"(<path d="M4 6h16M4 12h16M4 18h16"/><circle cx="9" cy="6" r="2" fill="currentColor"/><circle cx="15" cy="12" r="2" fill="currentColor"/><circle cx="7" cy="18" r="2" fill="currentColor"/>)"}},
        {"square.grid.2x2",
         {"Apps",
          R"(<rect x="3" y="3" width="8" height="8" rx="1.5"/><rect x="13" y="3" width="8" height="8" rx="1.5"/><rect x="3" y="13" width="8" height="8" rx="1.5"/><rect x="13" y="13" width="8" height="8" rx="1.5"/>)"}},
        {"timer", {"Timer", R"(<circle cx="12" cy="13" r="8"/><path d="M12 13V9M10 2h4"/>)"}},
        {"xmark", {"Close", R"(<path d="M6 6l12 12M18 6L6 18"/>)"}},
        {"xmark.circle.fill",
         {"Error",
          std::string(
              R"(<circle cx="12" cy="12" r="10" fill="currentColor" stroke="none"/><path d="M8.5 8.5l7 7M15.5 8.5l-7 7")") +
              std::string(knockout) + "/>"}},
    };
    return drawings;
}

// A name the set does not hold draws a dashed square.
std::string symbolShapes(std::string_view name) {
    // Returns a copy, so callers such as symbolImageFile can edit it.
    const auto& drawings = symbols();
    const auto drawing = drawings.find(name);
    return drawing != drawings.end()
               ? drawing->second.shapes
               : std::string(R"(<rect x="4" y="4" width="16" height="16" rx="2" stroke-dasharray="3 3"/>)");
}

}  // namespace

// Only names in the table count; the dashed-square fallback does not.
bool hasSymbolImage(std::string_view name) {
    return symbols().contains(name);
}

// Two names may share a spoken name; both chevron.right and arrow.right say 'Forward'.
std::string_view symbolSpokenName(std::string_view name) {
    const auto& drawings = symbols();
    const auto drawing = drawings.find(name);
    return drawing != drawings.end() ? drawing->second.spokenName : std::string_view("Image");
}

// Names come back in the map's sorted key order.
std::vector<std::string_view> symbolNames() {
    std::vector<std::string_view> names;
    for (const auto& [name, symbol] : symbols()) names.push_back(name);
    return names;
}

// Stroke, fill none and the 2-unit line width are set once on the svg element and inherited by
// every shape; shapes that fill set it themselves. aria-hidden keeps screen readers from reading
// the drawing.
std::string symbolImageSvg(std::string_view name) {
    return R"(<svg class="tw-symbol" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" )"
           R"(stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">)" +
           symbolShapes(name) + "</svg>";
}

// A file has no surrounding text colour, so every currentColor in the shapes is replaced by color,
// and color also becomes the root stroke. The xmlns attribute and the fixed 24 by 24 size let the
// file stand alone.
std::string symbolImageFile(std::string_view name, std::string_view color) {
    std::string shapes = symbolShapes(name);
    constexpr std::string_view current = "currentColor";
    // Each next search starts after the inserted colour, so colour text that itself contains
    // currentColor is never matched again. Example: color '#333' turns fill="currentColor" into
    // fill="#333".
    for (std::size_t at = shapes.find(current); at != std::string::npos; at = shapes.find(current, at + color.size()))
        shapes.replace(at, current.size(), color);
    // Knockout marks keep their literal white stroke, since only currentColor is replaced.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" fill="none" stroke=")" +
           std::string(color) + R"(" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)" + shapes +
           "</svg>\n";
}

}  // namespace tidewell::platform::ui
