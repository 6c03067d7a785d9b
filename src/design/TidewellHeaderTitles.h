#pragma once

#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace tidewell {

// The title column both headers share: the title in the section title style,
// and under it, only when there is one, the subtitle in the caption style at
// the full height its wrapped lines need.
platform::ui::View tidewellHeaderTitles(const std::string& title, const std::optional<std::string>& subtitle,
                                        double spacing);

}  // namespace tidewell
