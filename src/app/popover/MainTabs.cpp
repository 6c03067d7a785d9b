/*
 * Builds the signed-in popover's tabbed body. MainTabs::body reads the PopoverState once, picks
 * the selected tab's content and a scroll-area height for it, and stacks the top bar over a
 * bottom-aligned ZStack where the floating tab bar sits over the scroll area. The focus tab comes
 * from FocusTab, which switches on the focus session store's state and reads the blocking and
 * app-selection stores for its apps row. Every navigation action here copies PopoverState, changes
 * one field and sets the copy back.
 */
#include "app/popover/MainTabs.h"

#include "app/popover/RoutinesTab.h"
#include "app/popover/SettingsTab.h"
#include "blocking/apps/BlockedApps.h"
#include "blocking/routines/MacRoutine.h"
#include "design/ErrorDetailsView.h"
#include "design/TidewellActionRow.h"
#include "design/TidewellCardHeader.h"
#include "design/TidewellDesign.h"
#include "design/TidewellFocusLoadingCard.h"
#include "design/TidewellTabBar.h"
#include "design/TidewellWebGridBackground.h"
#include "design/WaitingForConnectionNotice.h"
#include "focus/FocusSessionControlsView.h"
#include "platform/foundation/Overloaded.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace tidewell::app {

using namespace platform::ui;

namespace {

// Added to the scroll content's bottom padding, giving 16 + 112 = 128 points under the last card,
// so it can scroll out from under the floating tab bar.
constexpr double tabBarRoom = 112;
// What the floating tab bar covers of the tab's bottom: its capsule (tabs of a 15-point line padded 10, in 8 more)
// and the 18 points under it.
constexpr double tabBarHeight = 72;

// System symbol names for the tab bar labels; the empty string after the switch is reached only by
// a value outside the three cases.
std::string tabSymbol(PopoverTab tab) {
    switch (tab) {
        case PopoverTab::focus:
            return "timer";
        case PopoverTab::routines:
            return "calendar";
        case PopoverTab::settings:
            return "gearshape";
    }
    return {};
}

// Holds a reference to the MainTabs it was made from, and is built and used within MainTabs::body.
class FocusTab final {
public:
    explicit FocusTab(const MainTabs& tabs) : tabs_(tabs) {}

    // The overlay shows only when the store is performing an action and the stores are not waiting
    // for a connection.
    View body() const {
        const auto& store = *tabs_.root.inputs.stores.focusSessionStore;
        return VStack({header(), statusBlock(), deepWorkAppsRow()}, HorizontalAlignment::leading, 14)
            .modifier(tidewellCard())
            // Waiting for the connection, the card stays in view with what waits.
            .modifier(
                tidewellLoadingOverlay(*store.isPerformingAction && !tabs_.root.inputs.stores.isWaitingForConnection(),
                                       "Updating timer", "Syncing your focus state."))
            .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
    }

private:
    View header() const {
        // Builds a muted icon button with a tooltip; both header buttons go through it.
        const auto iconButton = [](std::string symbolName, std::string tooltip, std::function<void()> action) {
            return Button(Image::system(std::move(symbolName)), std::move(action))
                .modifier(tidewellIconButton(tidewellMutedForeground()))
                .help(std::move(tooltip));
        };
        return TidewellCardHeader{
            .title = "Deep Work",
            .subtitle = "Start a timed session. Your devices block distractions while you focus.",
            .systemImage = "timer",
            .actions = HStack({iconButton("slider.horizontal.3", "Open deep work settings",
                                          [state = tabs_.state] {
                                              // Opens the Deep Work settings screen in place of
                                              // the tabs.
                                              show(state, PopoverDetailScreen{PopoverDetailScreen::DeepWorkSettings{}});
                                          }),
                               iconButton("info.circle", "Learn about Deep Work",
                                          [state = tabs_.state] {
                                              // Sets only the info flag, leaving the selected tab
                                              // and detail screen as they are.
                                              PopoverState changed = state.get();
                                              changed.isDeepWorkInfoPresented = true;
                                              state.set(std::move(changed));
                                          })},
                              VerticalAlignment::center, 4)};
    }

    View statusBlock() const {
        const auto& store = *tabs_.root.inputs.stores.focusSessionStore;
        // Exactly one view per store state: idle, loading, loaded or error.
        return std::visit(
            platform::Overloaded{
                [](const FocusSessionStore::State::Idle&) {
                    return Text("Not loaded yet")
                        .modifier(tidewellText(TidewellTextStyle::caption))
                        .foregroundColor(Color::secondary());
                },
                [this](const FocusSessionStore::State::Loading&) {
                    const View card = TidewellFocusLoadingCard{
                        "Checking your timer", "Tidewell is loading the current session and blocklists."};
                    // Without a connection wait the loading card stands alone; otherwise the
                    // waiting notice is stacked 12 points under it.
                    if (!tabs_.root.inputs.stores.isWaitingForConnection()) return card;
                    return View(VStack({card, WaitingForConnectionNotice{"Your timer loads once it is back."}},
                                       HorizontalAlignment::leading, 12));
                },
                [this](const FocusSessionStore::State::Loaded& loaded) {
                    // A loaded state without a session shows a preparing card instead of the
                    // controls.
                    if (!loaded.value)
                        return View(TidewellFocusLoadingCard{"Preparing your focus window",
                                                             "Checking session state before you start Deep Work."});
                    return focusControls(*loaded.value);
                },
                [this](const FocusSessionStore::State::Error& error) {
                    return View(ErrorDetailsView{"Focus session unavailable.", error.message,
                                                 tabs_.root.services->errorDetails});
                },
            },
            store.state->state);
    }

    // Collects the ids of the Deep Work blocklists and counts the selected apps across them; three
    // apps read "3 apps blocked". Add apps is disabled and its tooltip changes when Deep Work has
    // no blocklist.
    View deepWorkAppsRow() const {
        const auto blocklists = deepWorkBlocklists(*tabs_.root.inputs.stores.blockingDataStore->snapshot,
                                                   tabs_.root.inputs.stores.focusSessionStore->session());
        std::vector<std::string> ids;
        for (const auto& blocklist : blocklists) ids.push_back(blocklist.id);
        const auto apps = blockedAppsForBlocklistIds(
            ids, tabs_.root.inputs.stores.appBlockingSelectionStore->selectionsByBlocklistId());
        const View summary =
            VStack({Label("Deep Work apps", "app.badge")
                        .modifier(tidewellText(TidewellTextStyle::cardTitle))
                        .foregroundColor(tidewellForeground()),
                    Text(apps.empty() ? "No app distractions selected." : blockedAppCountText(apps.size()))
                        .modifier(tidewellText(TidewellTextStyle::caption))
                        .foregroundColor(tidewellMutedForeground())},
                   HorizontalAlignment::leading, 3);
        const View addApps =
            Button("Add apps",
                   [state = tabs_.state] {
                       // The Focus source makes returnFromAppSelection give none, so back from
                       // this selection leads to the tabs.
                       show(state, PopoverDetailScreen{PopoverDetailScreen::AppSelection{
                                       AppSelectionSource{AppSelectionSource::Focus{}}}});
                   })
                .modifier(tidewellSecondaryButton())
                .disabled(blocklists.empty())
                .help(blocklists.empty() ? "Deep Work does not have an app blocklist yet." : "Add apps to Deep Work");
        return TidewellActionRow{summary, addApps};
    }

    // Hands the controls the session, the store, the error-details services, the app-selection
    // services' main actor and clock, and the current connection-wait flag.
    View focusControls(const FocusSession& session) const {
        const auto& services = *tabs_.root.services;
        return FocusSessionControlsView{.token = tabs_.token,
                                        .session = session,
                                        .focusSessionStore = tabs_.root.inputs.stores.focusSessionStore,
                                        .errorDetailsServices = services.errorDetails,
                                        .mainActor = services.appSelection->mainActor,
                                        .clock = services.appSelection->clock,
                                        .isWaitingForConnection = tabs_.root.inputs.stores.isWaitingForConnection()};
    }

    // Same copy, change and set as showDetailScreen, but run at once instead of returned as an
    // action.
    static void show(const Binding<PopoverState>& state, PopoverDetailScreen screen) {
        PopoverState changed = state.get();
        changed.detailScreen = std::move(screen);
        state.set(std::move(changed));
    }

    const MainTabs& tabs_;
};

}  // namespace

// Only a count of exactly 1 is singular: 0 gives "0 apps blocked" and 2 gives "2 apps blocked".
std::string blockedAppCountText(std::size_t count) {
    return count == 1 ? "1 app blocked" : std::to_string(count) + " apps blocked";
}

View MainTabs::body(BuildContext& context) const {
    // One snapshot of the state supplies both the selected tab and the admin-panel flag for this
    // build.
    const PopoverState current = state.get();
    const PopoverTab selected = current.selectedTab;

    // The close button calls the controller's requestClose action captured by value.
    const View topBar =
        HStack({Button(Image::system("xmark"), [requestClose = root.inputs.requestClose] { requestClose(); })
                    .modifier(tidewellIconButton(tidewellPrimaryForeground()))
                    .help("Close Tidewell"),
                Spacer()},
               VerticalAlignment::center, 18)
            .padding(EdgeInsets{14, 22, 14, 22})
            .background(tidewellPrimary());

    // Each case of the switch sets both the content and its height; 0 remains only for a tab
    // outside the three cases.
    View content;
    double height = 0;
    switch (selected) {
        case PopoverTab::focus:
            content = VStack({FocusTab(*this).body()}, HorizontalAlignment::leading, 14);
            // The focus tab's height comes from the root for the clock's current time point, read
            // through the build context rather than fixed.
            height = context.fromClock<double>([&root = root](platform::Clock::TimePoint now) {
                return root.focusTabContentHeight(platform::Instant(now));
            });
            break;
        case PopoverTab::routines:
            content = RoutinesTab{root.inputs.stores, root.services, state};
            // A fixed height for the routines tab.
            height = 780;
            break;
        case PopoverTab::settings:
            content = SettingsTab{token, root, state};
            // 760 points while the admin panel is expanded, 700 otherwise.
            height = current.isAdminPanelExpanded ? 760 : 700;
            break;
    }

    // Layers the plain background, a faded grid and a 132-point gradient of the primary colour
    // pinned to the top.
    const View decoration = ZStack({View(tidewellBackground()), View(TidewellWebGridBackground{44, 0.38}).opacity(0.72),
                                    View(LinearGradient{{tidewellPrimary().opacity(0.1), tidewellPrimary().opacity(0)}})
                                        .frame(Frame::fixed(std::nullopt, 132))
                                        .frame(Frame::flexible(Alignment::top()).withMaxHeight(infinity))},
                                   Alignment::top());
    // Keyed on the tab, so that each tab starts scrolled to its top.
    const View scrollArea =
        ScrollView::underFloatingBar(VStack({content}, HorizontalAlignment::leading, 14)
                                         .padding(EdgeInsets{16, 16, 16 + tabBarRoom, 16})
                                         .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity)),
                                     tabBarHeight)
            .id(std::string(rawValue(selected)))
            .frame(Frame::fixed(std::nullopt, height))
            .background(decoration);
    // Selecting a tab writes selectedTab back into the state; labels and keys both use the tab's
    // raw value. The bar is capped at 360 points wide, inset 20 on the sides and 18 from the
    // bottom, and centred at the bottom.
    const View tabBar =
        View(TidewellTabBar<PopoverTab>{
                 .tabs = {allPopoverTabs.begin(), allPopoverTabs.end()},
                 .selectedTab = Binding<PopoverTab>{[state = state] { return state.get().selectedTab; },
                                                    [state = state](PopoverTab tab) {
                                                        PopoverState changed = state.get();
                                                        changed.selectedTab = tab;
                                                        state.set(std::move(changed));
                                                    }},
                 .label = [](const PopoverTab& tab, bool) { return Label(std::string(rawValue(tab)), tabSymbol(tab)); },
                 .key = [](const PopoverTab& tab) { return std::string(rawValue(tab)); }})
            .frame(Frame::flexible().withMaxWidth(360))
            .padding(EdgeInsets{0, 20, 18, 20})
            .frame(Frame::flexible(Alignment::bottom()).withMaxWidth(infinity));

    // Bottom alignment puts the tab bar over the lower part of the scroll area, which the extra
    // bottom padding keeps clear.
    return VStack({topBar, ZStack({scrollArea, tabBar}, Alignment::bottom())}, HorizontalAlignment::center, 0);
}

}  // namespace tidewell::app
