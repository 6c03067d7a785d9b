#pragma once

#include "app/popover/ContentView.h"
#include "app/popover/PopoverDetailScreen.h"
#include "blocking/records/FocusSession.h"
#include "blocking/records/WebsiteBlockingSnapshot.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Binding.h"

#include <functional>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::app {

// An action that shows `screen` in place of the tabs, or the tabs when there is none.
std::function<void()> showDetailScreen(platform::ui::Binding<PopoverState> state,
                                       std::optional<PopoverDetailScreen> screen);

// The account's routines page: on the sign-in page's host in a local
// development build, else the web service's own.
platform::URL scheduledSessionsPageURL(std::string_view buildEnvironment, const platform::URL& signInURL);

// What an application-selection screen edits and says.
struct AppSelectionContent {
    std::string title;
    std::string subtitle;
    std::vector<WebsiteBlocklist> blocklists;
};

AppSelectionContent appSelectionContent(const AppSelectionSource& source, const WebsiteBlockingSnapshot& snapshot,
                                        const std::optional<FocusSession>& focusSession);

// Where an application selection's back leads. A routine's editor opens again
// on the routine as the store has it now, so that a save made before the
// selection shows; the row captured at the click serves when the routine is gone.
std::optional<PopoverDetailScreen> returnFromAppSelection(const AppSelectionSource& source,
                                                          const WebsiteBlockingSnapshot& snapshot,
                                                          const std::optional<FocusSession>& focusSession);

}  // namespace tidewell::app
