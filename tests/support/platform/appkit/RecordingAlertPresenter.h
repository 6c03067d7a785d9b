#pragma once

#include "platform/appkit/AlertPresenter.h"

#include <vector>

namespace tidewell::platform {

// Keeps every alert it is given.
class RecordingAlertPresenter final : public AlertPresenter {
public:
    void present(const Alert& alert) override { presented.push_back(alert); }

    std::vector<Alert> presented;
};

}  // namespace tidewell::platform
