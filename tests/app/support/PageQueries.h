#pragma once

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tidewell::testing {

// Whether what a pointer reaches at the fraction (x, y) of each element the
// selector names is that element: for each, "" or what covers it.
inline std::string coveredAt(std::string_view selector, double x, double y) {
    return fmt::format(
        "[...document.querySelectorAll({})].map((element) => {{ const box = element.getBoundingClientRect(); "
        "const top = document.elementFromPoint(box.left + box.width * {}, box.top + box.height * {}); "
        "return element.contains(top) ? '' : element.innerText + ' under ' + (top?.outerHTML.slice(0, 120) ?? "
        "'nothing'); }})",
        nlohmann::json(selector).dump(), x, y);
}

// The presented alert's dimming, card and buttons that reach outside the
// popover: for each, the start of its markup.
inline std::string alertPartsOutsideThePopover() {
    return "(() => { const panel = document.getElementById('tw-popover').getBoundingClientRect(); "
           "return ['.tw-modal', '[role=alertdialog]', '[role=alertdialog] button'].flatMap(s => "
           "[...document.querySelectorAll(s)]).filter(e => { const box = e.getBoundingClientRect(); "
           "return box.left < panel.left - 0.5 || box.top < panel.top - 0.5 || box.right > panel.right + 0.5 || "
           "box.bottom > panel.bottom + 0.5; }).map(e => e.outerHTML.slice(0, 80)); })()";
}

// The wrappers in sight under `scope` (a padding, a background, a frame, a
// clip...) that are narrower than what they wrap, or than the width their
// frame gives them: for each, its words or its markup.
inline std::string spillingWrappers(std::string_view scope) {
    return fmt::format(
        "[...document.querySelectorAll({})].filter((wrapper) => wrapper.checkVisibility({{opacityProperty: true}}) && "
        "(wrapper.scrollWidth > wrapper.clientWidth + 1 || (wrapper.style.width.endsWith('px') && "
        "wrapper.getBoundingClientRect().width < parseFloat(wrapper.style.width) - 0.5)))"
        ".map((wrapper) => (wrapper.innerText.trim() || wrapper.outerHTML).slice(0, 120))",
        nlohmann::json(std::string(scope) + " .tw-w").dump());
}

}  // namespace tidewell::testing
