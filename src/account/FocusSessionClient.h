#pragma once

#include "account/FocusSessionControlling.h"
#include "account/FocusSessionObserving.h"
#include "account/FocusStatsObserving.h"

namespace tidewell {

// How the focus-session store holds the backend facade.
class FocusSessionClient : public FocusSessionControlling, public FocusSessionObserving, public FocusStatsObserving {};

}  // namespace tidewell
