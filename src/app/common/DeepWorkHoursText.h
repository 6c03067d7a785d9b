#pragma once

#include "platform/foundation/LocalizedNumberFormat.h"
#include "platform/ui/Binding.h"

#include <memory>
#include <string>

namespace tidewell::app {

// The hours as a field shows them, in the locale's number format; text that
// is no number in it leaves the hours as they were, and any number it reads
// is kept, in range or not.
inline platform::ui::Binding<std::string> deepWorkHoursText(
    platform::ui::Binding<double> hours, std::shared_ptr<const platform::LocalizedNumberFormat> format) {
    return {[hours, format] { return format->format(hours.get()); },
            [hours, format](const std::string& typed) {
                if (const auto value = format->parse(typed)) hours.set(*value);
            }};
}

}  // namespace tidewell::app
