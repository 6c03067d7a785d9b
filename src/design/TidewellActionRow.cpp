/*
 * Lays out the leading content, a 12-point spacer and the trailing content, padded 12 points on a
 * rounded popover fill under a 1-point border.
 */
#include "design/TidewellActionRow.h"

#include "design/TidewellColors.h"
#include "platform/ui/Stack.h"

namespace tidewell {

using namespace platform::ui;

View TidewellActionRow::body() const {
    return HStack({leading, Spacer(12), trailing}, VerticalAlignment::center, 12)
        .padding(12)
        .background(RoundedRectangle(12).fill(tidewellPopover()))
        .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}));
}

}  // namespace tidewell
