#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <string>

namespace tidewell {

// The welcome shown once the onboarding is done, with one button onwards.
struct MacAccountOnboardingCompletionView {
    std::string buttonTitle;
    std::function<void()> onFinish;

    platform::ui::View body() const;
};

}  // namespace tidewell
