#pragma once

#include "platform/ui/Alignment.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tidewell::platform::ui {

class AlertStyle;
class ButtonStyle;

enum class ScenePhase { active, inactive, background };
// Where a line too long for its room is cut.
enum class TruncationMode { tail, middle, head };
enum class ToggleStyle { switchStyle, checkbox };

// Values a view hands down to everything inside it; a value set closer to a
// view wins over one set further out.
struct EnvironmentValues {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> tint;
    // The window's accent: it draws the focus ring of every control inside.
    std::optional<Color> accentColor;
    ColorScheme colorScheme = ColorScheme::light;
    bool isEnabled = true;
    bool reduceMotion = false;
    std::string locale = "en_US";
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1;
    TruncationMode truncationMode = TruncationMode::tail;
    ToggleStyle toggleStyle = ToggleStyle::switchStyle;
    TextAlignment multilineTextAlignment = TextAlignment::leading;
    double tracking = 0;
    bool monospacedDigit = false;
    ScenePhase scenePhase = ScenePhase::active;
    std::shared_ptr<const ButtonStyle> buttonStyle;
    std::shared_ptr<const AlertStyle> alertStyle;
    // Closes the sheet this view is presented in; does nothing outside a sheet.
    std::function<void()> dismiss = [] {};
    // Run when the user presses Return in a text field inside.
    std::function<void()> submit;
};

}  // namespace tidewell::platform::ui
