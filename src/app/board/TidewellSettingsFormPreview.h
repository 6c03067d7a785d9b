#pragma once

#include "focus/DeepWorkSettingsDraft.h"
#include "platform/ui/Binding.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

namespace tidewell::app {

// The Deep Work targets as an editable form on the component board: two hour
// fields and a days stepper that write straight into the draft, and the
// validation feedback recomputed from it on every render.
struct TidewellSettingsFormPreview {
    platform::ui::Binding<DeepWorkSettingsDraft> draft;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell::app
