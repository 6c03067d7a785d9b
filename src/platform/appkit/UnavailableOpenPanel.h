#pragma once

#include "platform/appkit/OpenPanel.h"

namespace tidewell::platform {

class MainActor;

// This build's panel on Linux: no file chooser is wired in yet, so every
// panel ends at once as if the user had cancelled it.
class UnavailableOpenPanel final : public OpenPanel {
public:
    explicit UnavailableOpenPanel(MainActor& mainActor) : mainActor_(mainActor) {}

    void begin(OpenPanelOptions options, std::function<void(OpenPanelResult)> completion) override;

private:
    MainActor& mainActor_;
};

}  // namespace tidewell::platform
