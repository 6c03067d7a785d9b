#include "platform/ui/Grid.h"

#include "platform/ui/PrimitiveContent.h"

namespace tidewell::platform::ui {

GridRow::GridRow(std::vector<View> cells) : View(PrimitiveContent::view(NodeKind::gridRow, {}, std::move(cells))) {}

Grid::Grid(std::vector<View> rows, HorizontalAlignment alignment, double horizontalSpacing, double verticalSpacing)
    : View(PrimitiveContent::view(
          NodeKind::grid,
          [&](Node& node) {
              node.horizontalAlignment = alignment;
              node.spacing = horizontalSpacing;
              node.verticalSpacing = verticalSpacing;
          },
          std::move(rows))) {}

LazyVGrid::LazyVGrid(std::vector<GridColumn> columns, std::vector<View> children, HorizontalAlignment alignment,
                     double spacing)
    : View(PrimitiveContent::view(
          NodeKind::lazyVGrid,
          [&](Node& node) {
              node.horizontalAlignment = alignment;
              node.spacing = spacing;
              node.verticalSpacing = spacing;
              node.columns = std::move(columns);
          },
          std::move(children))) {}

}  // namespace tidewell::platform::ui
