/*
 * Each destination is a function-local static built on its first call. The references returned
 * stay valid for the program's life, which lets button actions hold them. Each URL comes from
 * webServicePageURL with a fixed path.
 */
#include "app/popover/TidewellWebDestination.h"

#include "account/Configuration.h"

namespace tidewell::app {

const TidewellWebDestination& TidewellWebDestination::faq() {
    static const TidewellWebDestination destination{"faq", "FAQ", webServicePageURL("/faq")};
    return destination;
}

const TidewellWebDestination& TidewellWebDestination::blog() {
    static const TidewellWebDestination destination{"blog", "Blog", webServicePageURL("/blog")};
    return destination;
}

const TidewellWebDestination& TidewellWebDestination::userSettings() {
    static const TidewellWebDestination destination{"user-settings", "User Settings", webServicePageURL("/settings")};
    return destination;
}

}  // namespace tidewell::app
