#pragma once

#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tidewell::platform::ui {

class StateStore;

// What a page shows of a lazy stack: the stretch in view, measured from the
// stack's top, the distance from one row's top to the next as laid out, and
// the row that holds the keyboard focus. Zero lengths are not known yet.
struct ListViewport {
    double top = 0;
    double height = 0;
    double rowHeight = 0;
    std::optional<std::size_t> focusedRow;

    bool operator==(const ListViewport&) const = default;
};

// A column of `count` rows in which only the rows in view, a screenful either
// side of them and the focused row are built: `row(index)` is called for
// those alone. The rest stand as empty room of the rows' height, which the
// page measures; `estimatedRowHeight` (a row and the spacing after it) holds
// until it has. Rows keyed with `View::id` keep their state as the window moves.
struct LazyVStack : View {
    LazyVStack(std::size_t count, std::function<View(std::size_t)> row, double estimatedRowHeight,
               HorizontalAlignment alignment = HorizontalAlignment::center, double spacing = 8);
};

// The indices of the rows of `count` built for `viewport`, ascending, with
// rows `rowHeight` apart. The window moves in steps of a screenful, so a page
// scrolled a little builds nothing new.
std::vector<std::size_t> lazyRowsShown(std::size_t count, const ListViewport& viewport, double rowHeight);

// Where the lazy stack at `path` keeps the viewport last reported for it.
State<ListViewport> lazyViewportState(StateStore& states, std::string_view path);

}  // namespace tidewell::platform::ui
