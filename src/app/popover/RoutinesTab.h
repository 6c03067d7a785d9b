#pragma once

#include "app/common/AppStores.h"
#include "app/popover/ContentView.h"
#include "app/popover/PopoverServices.h"
#include "blocking/routines/MacRoutine.h"
#include "platform/foundation/Instant.h"
#include "platform/ui/Binding.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace tidewell::app {

// The routines tab: the account's routines as this computer sees them, marked while
// they run, the routine break, and the last failed routine update. A routine's
// row opens its editor; the Deep Work row opens the Deep Work settings.
struct RoutinesTab {
    AppStores stores;
    std::shared_ptr<const PopoverServices> services;
    platform::ui::Binding<PopoverState> state;

    platform::ui::View body(platform::ui::BuildContext& context) const;

    // The Deep Work row while the focus session blocks, breaks included; a
    // routine's row while its window holds `now` in the account's time zone,
    // even when a routine break pauses it on this computer.
    bool isRoutineCurrentlyActive(const MacRoutine& row, platform::Instant now) const;
    void openRoutine(const MacRoutine& row) const;
    // Clears the break store's last error, so that the breathing pause the
    // request presents starts without it.
    void requestRoutineBreak(const std::vector<std::string>& routineNames) const;
};

}  // namespace tidewell::app
