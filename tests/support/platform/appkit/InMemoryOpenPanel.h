#pragma once

#include "platform/appkit/OpenPanel.h"

#include <optional>

namespace tidewell::platform {

// A panel that a test or a preview answers in the user's place.
class InMemoryOpenPanel final : public OpenPanel {
public:
    void begin(OpenPanelOptions options, std::function<void(OpenPanelResult)> completion) override;

    // The options of the panel showing now, if one is.
    const std::optional<OpenPanelOptions>& showing() const { return showing_; }
    // Ends the showing panel with OK and `url`; answers whether one was showing.
    bool choose(std::filesystem::path url);
    bool cancel();

private:
    bool end(OpenPanelResult result);

    std::optional<OpenPanelOptions> showing_;
    std::function<void(OpenPanelResult)> completion_;
};

}  // namespace tidewell::platform
