/*
 * Builds a vertical stack that creates only the rows near the visible part of a scrolled list. The
 * viewport state kept under the stack's path gives the scroll top, the height, the measured row
 * height and the focused row. `lazyRowsShown` turns these into row indices, and `build` calls the
 * row function for each index, dropping rows that come out empty.
 */
#include "platform/ui/LazyVStack.h"

#include "platform/ui/BuildContext.h"
#include "platform/ui/TreeBuilder.h"

#include <algorithm>
#include <cmath>

namespace tidewell::platform::ui {

namespace {

// Until a page reports one, a tall window's height.
constexpr double assumedViewportHeight = 1000;

class LazyVStackContent final : public ViewContent {
public:
    LazyVStackContent(std::size_t count, std::function<View(std::size_t)> row, double estimatedRowHeight,
                      HorizontalAlignment alignment, double spacing)
        : count_(count),
          row_(std::move(row)),
          estimatedRowHeight_(estimatedRowHeight),
          alignment_(alignment),
          spacing_(spacing) {}

    void build(TreeBuilder& builder, Node& node) const override {
        const ListViewport viewport = *lazyViewportState(builder.states(), node.path);
        kind::LazyVStack lazy{
            alignment_, spacing_, count_, viewport.rowHeight > 0 ? viewport.rowHeight : estimatedRowHeight_, {}};
        for (const std::size_t index : lazyRowsShown(count_, viewport, lazy.rowHeight)) {
            const View view = row_(index);
            Node child =
                builder.build(view, node.environment, node.path + "." + (view.key() ? "" : std::to_string(index)));
            if (child.is<kind::Empty>()) continue;
            node.children.push_back(std::move(child));
            // `rows` records the index of each kept child and stays parallel to `children`, since
            // empty rows are skipped.
            lazy.rows.push_back(index);
        }
        node.content = std::move(lazy);
    }

private:
    std::size_t count_;
    std::function<View(std::size_t)> row_;
    double estimatedRowHeight_;
    HorizontalAlignment alignment_;
    double spacing_;
};

}  // namespace

LazyVStack::LazyVStack(std::size_t count, std::function<View(std::size_t)> row, double estimatedRowHeight,
                       HorizontalAlignment alignment, double spacing)
    : View(std::make_shared<LazyVStackContent>(count, std::move(row), estimatedRowHeight, alignment, spacing)) {}

std::vector<std::size_t> lazyRowsShown(std::size_t count, const ListViewport& viewport, double rowHeight) {
    const double height = viewport.height > 0 ? viewport.height : assumedViewportHeight;
    // Holding the step to at least 1 keeps the divisions below finite when the row height is zero.
    const double step = std::max(rowHeight, 1.0);
    const double top = std::max(viewport.top, 0.0);
    const auto clamped = [&](double row) {
        return static_cast<std::size_t>(std::clamp(row, 0.0, static_cast<double>(count)));
    };
    const std::size_t screenful = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(height / step)));
    const std::size_t firstInView = clamped(std::floor(top / step));
    const std::size_t endInView = clamped(std::ceil((top + height) / step));
    // A screenful either side, the ends rounded out to whole screenfuls.
    const std::size_t first = (firstInView > screenful ? firstInView - screenful : 0) / screenful * screenful;
    const std::size_t end = std::min(count, (endInView + screenful + screenful - 1) / screenful * screenful);
    std::vector<std::size_t> rows;
    // The extra slot is room for a focused row that falls outside the range.
    rows.reserve(end - std::min(first, end) + 1);
    std::optional<std::size_t> focused = viewport.focusedRow;
    if (focused && *focused >= count) focused.reset();
    // A focused row outside the range is still built, placed before or after the range so the
    // indices stay ascending.
    if (focused && *focused < first) rows.push_back(*focused);
    for (std::size_t index = first; index < end; ++index) rows.push_back(index);
    if (focused && *focused >= end) rows.push_back(*focused);
    return rows;
}

State<ListViewport> lazyViewportState(StateStore& states, std::string_view path) {
    // The state lives at the stack's path plus "#viewport", which `isWithinPath` counts as inside
    // the stack.
    return states.state(std::string(path) + "#viewport", ListViewport{});
}

}  // namespace tidewell::platform::ui
