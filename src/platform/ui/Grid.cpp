/*
 * Wraps the grid views in primitive content. A GridRow holds its cells, and a Grid holds its rows
 * along with an alignment and the horizontal and vertical spacings. A LazyVGrid holds its column
 * specs, an alignment and a spacing over a flat list of children.
 */
#include "platform/ui/Grid.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

GridRow::GridRow(std::vector<View> cells) : View(PrimitiveContent::view(kind::GridRow{}, std::move(cells))) {}

Grid::Grid(std::vector<View> rows, HorizontalAlignment alignment, double horizontalSpacing, double verticalSpacing)
    : View(PrimitiveContent::view(kind::Grid{alignment, horizontalSpacing, verticalSpacing}, std::move(rows))) {}

LazyVGrid::LazyVGrid(std::vector<GridColumn> columns, std::vector<View> children, HorizontalAlignment alignment,
                     double spacing)
    : View(PrimitiveContent::view(kind::LazyVGrid{std::move(columns), alignment, spacing}, std::move(children))) {}

}  // namespace tidewell::platform::ui
