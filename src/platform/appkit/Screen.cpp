/*
 * Gives each screen a text key: its number when present, else its name.
 */
#include "platform/appkit/Screen.h"

namespace tidewell::platform {

std::string screenKey(const Screen& screen) {
    return screen.number ? std::to_string(*screen.number) : screen.localizedName;
}

}  // namespace tidewell::platform
