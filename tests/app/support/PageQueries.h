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

}  // namespace tidewell::testing
