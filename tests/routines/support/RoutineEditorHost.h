#pragma once

#include "platform/ui/BuildContext.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/View.h"
#include "routines/RoutineDetailScreen.h"

namespace tidewell::testing {

// The popover's editor host: shows the editor with the store's newest snapshot at every change.
struct RoutineEditorHost {
    RoutineDetailScreen screen;

    platform::ui::View body(platform::ui::BuildContext& context) const {
        platform::ui::observeObject(context, "store", screen.blockingDataStore);
        RoutineDetailScreen shown = screen;
        shown.snapshot = *screen.blockingDataStore->snapshot;
        return shown;
    }
};

}  // namespace tidewell::testing
