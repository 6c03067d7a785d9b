#include "design/TidewellCardHeader.h"

#include "design/TidewellColors.h"
#include "design/TidewellFonts.h"
#include "design/TidewellHeaderTitles.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell {

using namespace platform::ui;

View TidewellCardHeader::body() const {
    std::vector<View> row;
    if (systemImage)
        row.push_back(Image::system(*systemImage)
                          .font(tidewellSerif(TextStyle::subheadline, FontWeight::semibold))
                          .foregroundColor(tidewellPrimaryText())
                          .frame(Frame::fixed(32, 32))
                          .background(RoundedRectangle(6).fill(tidewellAccent())));
    row.push_back(tidewellHeaderTitles(title, subtitle, 5));
    row.push_back(Spacer(12));
    // Two points down, so the actions line up with the title's first line rather than the stack's top.
    row.push_back(actions.padding(EdgeInsets{2, 0, 0, 0}));
    return HStack(std::move(row), VerticalAlignment::top, 12)
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
}

}  // namespace tidewell
