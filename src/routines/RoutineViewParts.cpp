/*
 * Lays out the routine status pill: the dot fixed at 7 by 7 points, six points before the word,
 * with 5 points of padding above and below and 10 at each side.
 */
#include "routines/RoutineViewParts.h"

#include "design/TidewellDesign.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

View routineStatusPill(View dot, View word) {
    return HStack({dot.frame(Frame::fixed(7, 7)), std::move(word)}, VerticalAlignment::center, 6)
        .padding(EdgeInsets{5, 10, 5, 10});
}

}  // namespace tidewell
