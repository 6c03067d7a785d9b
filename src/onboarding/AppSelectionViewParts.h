#pragma once

#include "design/TidewellTextStyle.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tidewell {

// Pieces the app selection, editor and onboarding views share.

// A muted caption filling the width in a rounded, outlined box: what a list shows when it has nothing.
platform::ui::View emptyListMessage(std::string text);

// An application's icon, or the generic application symbol without one,
// fitted to a square of `side` with rounded corners; hidden from assistive technology.
platform::ui::View appIcon(const std::optional<std::filesystem::path>& iconFile, double side, double cornerRadius);

// An application's name over its details, each in its own line: its
// identifier where the row shows it, then why blocking can never end it.
std::vector<platform::ui::View> appRowTexts(platform::ui::View name, std::optional<std::string> enforcementNote,
                                            const platform::ui::Color& detailColor,
                                            std::optional<std::string> identifier = std::nullopt);

// A row's control, described by the row's note: a screen reader choosing the app hears why blocking cannot end it.
platform::ui::View describedByNote(platform::ui::View control, const std::optional<std::string>& enforcementNote);

// The failure of the last change, under the content: selectable, in the destructive colour.
platform::ui::View changeErrorLine(std::string text);

}  // namespace tidewell
