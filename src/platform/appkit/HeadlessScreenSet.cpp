#include "platform/appkit/HeadlessScreenSet.h"

#include "platform/appkit/InMemoryPanel.h"

namespace tidewell::platform {

// With no screen attached nobody asks for one; were it asked, the panel would
// show nowhere, like every window here.
std::shared_ptr<Panel> HeadlessScreenSet::makePanel(const Screen& screen, const PanelConfiguration& configuration) {
    return std::make_shared<InMemoryPanel>(screen.frame, configuration);
}

}  // namespace tidewell::platform
