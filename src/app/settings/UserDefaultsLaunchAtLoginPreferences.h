#pragma once

#include "app/settings/LaunchAtLoginServicing.h"
#include "platform/foundation/UserDefaults.h"

#include <memory>
#include <string_view>

namespace tidewell::app {

class UserDefaultsLaunchAtLoginPreferences final : public LaunchAtLoginPreferences {
public:
    static constexpr std::string_view key = "launchAtLoginDefaultApplied.v1";

    explicit UserDefaultsLaunchAtLoginPreferences(std::shared_ptr<platform::UserDefaults> userDefaults)
        : userDefaults_(std::move(userDefaults)) {}

    bool hasAppliedDefault() const override { return userDefaults_->boolean(key).value_or(false); }
    // A failed write only means the default may be tried again at the next start.
    void markDefaultApplied() override { (void)userDefaults_->set(std::string(key), true); }

private:
    std::shared_ptr<platform::UserDefaults> userDefaults_;
};

}  // namespace tidewell::app
