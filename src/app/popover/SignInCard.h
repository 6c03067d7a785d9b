#pragma once

#include "account/AuthStore.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string_view>

namespace tidewell::app {

// What the popover shows to someone not signed in: the browser sign-in, its
// progress while pending or waiting for the keyring, a failed attempt's
// message, and a close button.
struct SignInCard {
    static constexpr const char* keychainWaitTitle = "Waiting for the keyring\u2026";
    static constexpr std::string_view keychainWaitMessage =
        "The keyring has not yet kept your sign-in. If it asks for its password, enter it.";

    std::shared_ptr<AuthStore> authStore;
    std::function<void()> requestClose;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell::app
