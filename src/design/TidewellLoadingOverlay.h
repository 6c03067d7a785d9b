#pragma once

#include "platform/ui/View.h"

#include <string>

namespace tidewell {

// While `isPresented`, disables the view, takes it out of the keyboard's and
// assistive technology's reach, and lays a loading card with the title and
// message over it; the card fades in and out.
platform::ui::ViewModifier tidewellLoadingOverlay(bool isPresented, std::string title, std::string message);

}  // namespace tidewell
