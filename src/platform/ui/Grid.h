#pragma once

#include "platform/ui/Node.h"
#include "platform/ui/View.h"

#include <vector>

namespace tidewell::platform::ui {

// One row of a grid; its cells line up in columns with the other rows.
struct GridRow : View {
    explicit GridRow(std::vector<View> cells);
};

// Rows of cells in shared columns.
struct Grid : View {
    Grid(std::vector<View> rows, HorizontalAlignment alignment = HorizontalAlignment::center,
         double horizontalSpacing = 8, double verticalSpacing = 8);
};

// Children flowed into columns, row after row; adaptive columns fit as many as
// their minimum width allows.
struct LazyVGrid : View {
    LazyVGrid(std::vector<GridColumn> columns, std::vector<View> children,
              HorizontalAlignment alignment = HorizontalAlignment::center, double spacing = 8);
};

}  // namespace tidewell::platform::ui
