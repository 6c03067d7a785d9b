/*
 * Stacks the title, in card-title style and foreground colour, over the message, in caption style
 * and muted colour, 4 points apart. The stack is stretched to full width, then padded 14 points,
 * so the muted rounded panel drawn behind it also covers the padding.
 */
#include "design/TidewellEmptyState.h"

#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

View TidewellEmptyState::body() const {
    return VStack(
               {Text(title).modifier(tidewellText(TidewellTextStyle::cardTitle)).foregroundColor(tidewellForeground()),
                Text(message)
                    .modifier(tidewellText(TidewellTextStyle::caption))
                    .foregroundColor(tidewellMutedForeground())},
               HorizontalAlignment::leading, 4)
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity))
        .padding(14)
        .background(RoundedRectangle(12).fill(tidewellMuted()));
}

}  // namespace tidewell
