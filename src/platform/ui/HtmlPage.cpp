/*
 * Turns a built node tree into HTML. body writes the window wrapper with its scheme and
 * background, a tw-unseen heading and the root's views through a PageWriter into one string, then
 * appends the writer's presentations. subtree writes a single node at a known place. render wraps
 * a body in a full document with font-face rules, the style sheet and the script.
 */
#include "platform/ui/HtmlPage.h"

#include "platform/ui/PageStyleSheet.h"

#include <fmt/format.h>

#include <algorithm>

namespace tidewell::platform::ui {

namespace {

const Color& windowBackground() {
    // The static is built once; the dynamic colour then resolves to its dark or light value for
    // each scheme asked.
    static const Color color = Color::dynamic("windowBackgroundColor", [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? Rgba{0.118, 0.118, 0.118, 1} : Rgba{0.925, 0.925, 0.925, 1};
    });
    return color;
}

std::string_view schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? "dark" : "light";
}

}  // namespace

PageBody HtmlPage::body(const Node& root, const ImageURL& imageURL, std::string_view heading,
                        std::size_t expectedSize) {
    const ColorScheme scheme = root.environment.colorScheme;
    std::string html =
        fmt::format(R"(<div class="tw-window" data-scheme="{}" style="background:{};color-scheme:{}">)"
                    R"(<h1 class="tw-unseen">{}</h1><main class="tw-root">)",
                    schemeName(scheme), cssColor(windowBackground(), scheme), schemeName(scheme), escapeHtml(heading));
    // The whole body goes into this one string, which a page of about the expected size never has to move.
    html.reserve(std::max<std::size_t>(64 * 1024, expectedSize + expectedSize / 8));
    PageWriter writer(imageURL, html);
    writer.view(root, ParentAxis::column);
    html.append("</main>").append(writer.presentations()).append("</div>");
    // Faces, images and places are read from the writer only after the whole tree has been
    // written.
    return {std::move(html), writer.faces(), writer.images(), writer.places()};
}

std::optional<PageBody> HtmlPage::subtree(const Node& node, const WrittenPlace& place, const ImageURL& imageURL) {
    std::string html;
    PageWriter writer(imageURL, html);
    writer.view(node, place);
    // A subtree that produced any presentations gives nullopt, because presentations are appended
    // only by body after </main>.
    if (!writer.presentations().empty()) return std::nullopt;
    return PageBody{std::move(html), writer.faces(), writer.images(), writer.places()};
}

std::string_view HtmlPage::styleSheet() {
    return pageStyleSheet();
}

std::string_view HtmlPage::script() {
    return pageScript();
}

std::string HtmlPage::render(const Node& root, const Options& options) {
    // This empty registry stands in when options carry none, so fontFaceRules finds no file for
    // any face and writes no rules.
    static const FontRegistry none;
    // render passes embeddedImage rather than a caller's URL function to write images.
    const PageBody body = HtmlPage::body(root, embeddedImage, options.title);
    return fmt::format(R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><meta name="color-scheme" content="{}"><title>{}</title>
<style>{}{}</style></head>
<body>{}<script>{}</script></body></html>
)",
                       schemeName(root.environment.colorScheme), escapeHtml(options.title),
                       fontFaceRules(body.faces, options.fonts ? *options.fonts : none), styleSheet(), body.html,
                       script());
}

}  // namespace tidewell::platform::ui
