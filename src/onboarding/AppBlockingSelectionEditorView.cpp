/*
 * Draws the applications chosen for the given blocklists as one list, with a Remove button on each
 * row, under a Select apps button that hands control to the caller. The rows come from the
 * selection store, which the body observes. Each removal writes straight into that store. The
 * failure of the last removal is kept in view state and shown beneath the list.
 */
#include "onboarding/AppBlockingSelectionEditorView.h"

#include "blocking/apps/AppEnforcementNote.h"
#include "blocking/routines/MacRoutineAppRowPresentation.h"
#include "design/TidewellDesign.h"
#include "onboarding/AppBlockingSelectionEditor.h"
#include "onboarding/AppSelectionViewParts.h"
#include "platform/appkit/DesktopEntryIcon.h"
#include "platform/ui/Button.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <optional>
#include <string>

namespace tidewell {

using namespace platform::ui;

namespace {

// One row: the icon comes from the desktop entry path when the presentation has one, else the
// generic symbol. Then come the name with the identifier and any enforcement note, and then
// Remove, whose accessibility hint is that note.
View editorRow(const MacRoutineAppRowPresentation& row, const platform::ProcessEnvironment& environment,
               std::function<void()> remove) {
    std::optional<std::filesystem::path> icon;
    if (row.iconPath) icon = platform::desktopEntryIcon(*row.iconPath, environment);
    // There is a note only for an app that has a launch record which appEnforcementNote turns into
    // text.
    const std::optional<std::string> note = row.app.launch.and_then(appEnforcementNote);
    return HStack({appIcon(icon, 24, 5),
                   VStack(appRowTexts(
                              tidewellStyledText(row.app.displayName, TidewellTextStyle::caption, tidewellForeground()),
                              note, tidewellMutedForeground(), row.app.bundleIdentifier),
                          HorizontalAlignment::leading, 2),
                   Spacer(),
                   describedByNote(Button("Remove", std::move(remove))
                                       .modifier(tidewellSecondaryButton())
                                       .accessibilityLabel("Remove " + row.app.displayName),
                                   note)},
                  VerticalAlignment::center, 8)
        .padding(10)
        .background(RoundedRectangle(12).fill(tidewellBackground()))
        .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}));
}

}  // namespace

View AppBlockingSelectionEditorView::body(BuildContext& context) const {
    // The store is registered with the context so that its changes reach this body; that is how a
    // removed app's row goes away.
    observeObject(context, "selectionStore", selectionStore);
    // Empty while the last removal succeeded.
    const auto errorMessage = context.state(StateKey<std::string>{"errorMessage"}, std::string());

    std::vector<View> content;
    if (blocklists.empty()) {
        content.push_back(tidewellStyledText("No app blocklist is attached to this routine.",
                                             TidewellTextStyle::caption, tidewellMutedForeground()));
    } else {
        content.push_back(
            Button(Label("Select apps", "square.grid.2x2").frame(Frame::flexible().withMaxWidth(infinity)),
                   onSelectApps)
                .modifier(tidewellSecondaryButton()));
        // Every blocklist's selections are flattened into rows, which the ForEach below keys by
        // bundle identifier.
        const auto rows = appRowPresentations(blocklists, selectionStore->selectionsByBlocklistId());
        if (rows.empty()) {
            content.push_back(emptyListMessage("No apps selected."));
        } else {
            content.push_back(
                VStack(ForEach(
                           rows, [](const MacRoutineAppRowPresentation& row) { return row.app.bundleIdentifier; },
                           [&](const MacRoutineAppRowPresentation& row) {
                               return editorRow(
                                   row, services->environment,
                                   [blocklists = blocklists, store = selectionStore, app = row.app, errorMessage] {
                                       const auto outcome = removeAppFromEqualEntries(blocklists, *store, app);
                                       // No blocklist held an equal record, so the current message
                                       // stays as it is.
                                       if (!outcome) return;
                                       // A success empties the message, which hides the error
                                       // line. A failure replaces it with the store's description.
                                       errorMessage.set(*outcome ? std::string() : outcome->error());
                                   });
                           }),
                       HorizontalAlignment::leading, 6));
        }
    }
    if (!errorMessage->empty()) content.push_back(changeErrorLine(*errorMessage));
    return VStack(std::move(content), HorizontalAlignment::leading, 8)
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
}

}  // namespace tidewell
