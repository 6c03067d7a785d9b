#pragma once

#include "platform/appkit/AlertPresenter.h"

#include <vector>

namespace tidewell::platform {

// Keeps every alert it is given, and the reply of each.
class RecordingAlertPresenter final : public AlertPresenter {
public:
    using AlertPresenter::present;
    void present(const Alert& alert, Reply reply) override {
        presented.push_back(alert);
        replies.push_back(std::move(reply));
    }

    // Presses the button at `index` of the last alert.
    void answer(std::size_t index) const {
        if (const auto& reply = replies.back()) reply(index);
    }

    std::vector<Alert> presented;
    std::vector<Reply> replies;
};

}  // namespace tidewell::platform
