/*
 * Builds the section header from the shared title column, with 3 points between title and
 * subtitle, stretched to the full offered width and aligned to the leading edge.
 */
#include "design/TidewellSectionHeader.h"

#include "design/TidewellHeaderTitles.h"

namespace tidewell {

using namespace platform::ui;

View TidewellSectionHeader::body() const {
    return tidewellHeaderTitles(title, subtitle, 3).frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
}

}  // namespace tidewell
