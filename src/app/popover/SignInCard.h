#pragma once

#include "account/AuthStore.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>

namespace tidewell::app {

// What the popover shows to someone not signed in: the browser sign-in, its
// progress while pending, a failed attempt's message, and a close button.
struct SignInCard {
    std::shared_ptr<AuthStore> authStore;
    std::function<void()> requestClose;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell::app
