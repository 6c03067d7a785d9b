/*
 * Renders the update notice from the release policy store's update state. Nothing shows when
 * current. An available update gets a blue notice with Update and Later, and a required one an
 * orange notice with a full-width Update button. Update asks the update checker to check, and
 * Later dismisses the available update through the store. The view registers as an observer of the
 * store when built.
 */
#include "app/popover/UpdateStatusView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell::app {

using namespace platform::ui;

namespace {

// The platform's system accent colours, a shade lighter in the dark.
const Color& systemBlue() {
    // Each dynamic colour is built once as a function-local static, and its shade is chosen per
    // colour scheme.
    static const Color color = Color::dynamic("systemBlueColor", [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? Rgba{0.039, 0.518, 1} : Rgba{0, 0.478, 1};
    });
    return color;
}

const Color& systemOrange() {
    static const Color color = Color::dynamic("systemOrangeColor", [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? Rgba{1, 0.624, 0.039} : Rgba{1, 0.584, 0};
    });
    return color;
}

// Shared layout for both notices: a tinted label, the message in secondary colour, then the given
// actions, filling the width from the leading edge.
View notice(std::string title, std::string symbol, const Color& tone, std::string message, View actions) {
    return VStack({Label(std::move(title), std::move(symbol))
                       .font(Font::system(TextStyle::subheadline))
                       .foregroundColor(tone),
                   Text(std::move(message)).font(Font::system(TextStyle::caption)).foregroundColor(Color::secondary()),
                   std::move(actions)},
                  HorizontalAlignment::leading, 8)
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
}

}  // namespace

View UpdateStatusView::body(BuildContext& context) const {
    observeObject(context, "releasePolicyStore", releasePolicyStore);
    // One check action serves both Update buttons. It holds its own copy of the checker pointer.
    const auto check = [checker = updateChecker] { checker->checkForUpdates(); };
    switch (*releasePolicyStore->updateState) {
        case MacUpdateState::current:
            return View{};
        case MacUpdateState::available:
            return notice("Update available", "arrow.down.circle.fill", systemBlue(),
                          *releasePolicyStore->updateMessage,
                          HStack({Button("Update", check),
                                  Button("Later", [store = releasePolicyStore] { store->dismissAvailableUpdate(); })}));
        // There is no Later here, and a fixed message takes the place of the store's update
        // message.
        case MacUpdateState::required:
            return notice("Update required", "exclamationmark.arrow.triangle.2.circlepath", systemOrange(),
                          "This version of Tidewell for Mac is no longer supported. Update to keep blocking and "
                          "account sync working.",
                          Button("Update Tidewell", check).frame(Frame::flexible().withMaxWidth(infinity)));
    }
    // Reached only for an update state outside the three cases.
    return View{};
}

}  // namespace tidewell::app
