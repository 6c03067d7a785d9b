#pragma once

#include "platform/ui/FontFaces.h"
#include "platform/ui/FontRegistry.h"
#include "platform/ui/HtmlElement.h"
#include "platform/ui/ImageSources.h"
#include "platform/ui/Node.h"
#include "platform/ui/PageWriter.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tidewell::platform::ui {

// The body of a page, written from a rendered tree: what goes inside <body>.
struct PageBody {
    // One window element holding the tree and the sheets and alerts presented
    // over it, with colours resolved for the appearance each node was built
    // in, accessibility as ARIA, every element carrying its node's path in
    // "data-path" and every interactive one its stable id in "data-node". All
    // text is escaped.
    std::string html;
    // The custom font faces and the image files the body uses.
    std::set<std::string> faces;
    std::set<std::filesystem::path> images;
    // Where the nodes of views that read the clock stand, for `HtmlPage::subtree`.
    std::map<std::string, WrittenPlace> places;
};

// Writes rendered trees as HTML with CSS and SVG. A page is the shared style
// sheet, the font faces its bodies use, and a body; a served page loads the
// first two once and then takes bodies, a written one holds all three.
class HtmlPage final {
public:
    struct Options {
        std::string title = "Tidewell";
        const FontRegistry* fonts = &FontRegistry::shared();
    };

    // One self-contained page, with the registered font files it uses embedded.
    static std::string render(const Node& root, const Options& options);

    // Image files are embedded, or loaded from where `imageURL` says.
    // The page's one level-one heading, unseen, names it for assistive technology.
    // The body is written into one string with room for `expectedSize` bytes,
    // such as the size of the body written before.
    static PageBody body(const Node& root, const ImageURL& imageURL = embeddedImage,
                         std::string_view heading = "Tidewell", std::size_t expectedSize = 0);
    // The element of `node`, which a body wrote at `place`, as a body written
    // now would hold it; nothing when it presents a sheet or an alert, which
    // go elsewhere in the body.
    static std::optional<PageBody> subtree(const Node& node, const WrittenPlace& place,
                                           const ImageURL& imageURL = embeddedImage);
    // The same for every tree and either appearance.
    static std::string_view styleSheet();
    // Run once a body is in place; the same for every body.
    static std::string_view script();
};

}  // namespace tidewell::platform::ui
