/*
 * Builds the app selection screen: a header bar with Back and Done, a card with two counts, a
 * search field, the app list, an add-from-folder link and any error from the last change. Keyed
 * per-screen state holds the installed-app store with an icon cache, the search text and the error
 * message. Each render builds an AppBlockingAppSelection, takes its listing, and turns the rows
 * into kept views built on demand. Their add and remove buttons call into a shared copy of that
 * selection and report the outcome to the error message. Appearing starts a scan and disappearing
 * cancels it.
 */
#include "onboarding/AppBlockingAppSelectionScreen.h"

#include "blocking/apps/MacInstalledAppStore.h"
#include "design/TidewellCard.h"
#include "design/TidewellCardHeader.h"
#include "design/TidewellDesign.h"
#include "design/TidewellFocusLoadingCard.h"
#include "design/TidewellWebGridBackground.h"
#include "onboarding/AppBlockingAppSelection.h"
#include "onboarding/AppSelectionViewParts.h"
#include "platform/appkit/DesktopEntryIcon.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/KeptView.h"
#include "platform/ui/LazyVStack.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Shape.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

namespace tidewell {

using namespace platform::ui;

namespace {

using ChangeOutcome = AppBlockingAppSelection::Outcome;

// The installed applications, scanned anew for each screen, and their icons.
struct InstalledApps {
    // Created on the first render in body and kept in the screen state after that.
    std::shared_ptr<MacInstalledAppStore> store;
    // By the desktop entry's path as written: a hash of it is far cheaper than comparing paths by component.
    std::unordered_map<std::string, std::optional<std::filesystem::path>> icons;

    // Computes an icon once per entry; a failed lookup is cached as none, so it is not tried
    // again.
    const std::optional<std::filesystem::path>& icon(const std::filesystem::path& entry,
                                                     const platform::ProcessEnvironment& environment) {
        // Keyed by the literal path string, so two spellings of one path get separate entries.
        auto found = icons.find(entry.native());
        if (found == icons.end())
            found = icons.emplace(entry.native(), platform::desktopEntryIcon(entry, environment)).first;
        // The reference points into a map node, which unordered_map keeps in place across later
        // inserts.
        return found->second;
    }
};

// A row's 32-point icon in 10 points of padding, and the spacing after it; the page measures the real one.
constexpr double appRowHeight = 60;

// A number above its label, stretched to full width so that the two counts share the row.
View count(std::string number, std::string label) {
    return VStack({tidewellStyledText(std::move(number), TidewellTextStyle::cardTitle, tidewellForeground()),
                   tidewellStyledText(std::move(label), TidewellTextStyle::meta, tidewellMutedForeground())},
                  HorizontalAlignment::leading, 2)
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
}

// Back and Done both run onBack; the title is layered beneath the button row.
View headerBar(const std::string& title, const std::function<void()>& onBack) {
    return ZStack({
                      tidewellStyledText(title, TidewellTextStyle::sectionTitle, tidewellForeground())
                          .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                      HStack({Button(Label("Back", "chevron.left"), onBack).modifier(tidewellSecondaryButton()),
                              Spacer(), Button("Done", onBack).modifier(tidewellPrimaryButton())},
                             VerticalAlignment::center, 12),
                  })
        .padding(EdgeInsets{22, 16, 22, 16})
        .background(tidewellCardColor());
}

// Available rows get a plus button that adds and selected rows a minus button that removes, each
// described by the enforcement note; unavailable rows show only the state's reason, on one line.
View rowAction(const AppSelectionRow& row, const std::function<void()>& add, const std::function<void()>& remove) {
    switch (row.state.kind) {
        case MacAppBlockingPickerState::Kind::available:
            return describedByNote(Button(Image::system("plus").frame(Frame::fixed(32, 32)), add)
                                       .modifier(tidewellPrimaryButton())
                                       .help("Add " + row.displayName),
                                   row.enforcementNote);
        case MacAppBlockingPickerState::Kind::selected:
            // Uses the plain style with its own colours: a primary-coloured minus on a
            // primary-foreground fill, the reverse of the selected row around it.
            return describedByNote(Button(Image::system("minus")
                                              .foregroundColor(tidewellPrimary())
                                              .frame(Frame::fixed(32, 32))
                                              .padding(EdgeInsets::horizontal(14))
                                              .frame(Frame::flexible().withMinHeight(36))
                                              .background(RoundedRectangle(6).fill(tidewellPrimaryForeground()))
                                              .contentShape(RoundedRectangle(6)),
                                          remove)
                                       .buttonStyle(plainButtonStyle())
                                       .help("Remove " + row.displayName)
                                       .accessibilityLabel("Remove " + row.displayName),
                                   row.enforcementNote);
        case MacAppBlockingPickerState::Kind::unavailable:
            // Falls out of the switch to the reason text below.
            break;
    }
    return tidewellStyledText(row.state.reason, TidewellTextStyle::meta, tidewellMutedForeground()).lineLimit(1);
}

// Selected rows take the primary fill with primary-foreground text, inverting the colours of the
// other rows.
View appRow(const AppSelectionRow& row, std::optional<std::filesystem::path> icon, const std::function<void()>& add,
            const std::function<void()>& remove) {
    const bool isSelected = row.state.kind == MacAppBlockingPickerState::Kind::selected;
    return HStack(
               {appIcon(icon, 32, 7),
                VStack(appRowTexts(tidewellStyledText(row.displayName, TidewellTextStyle::caption,
                                                      isSelected ? tidewellPrimaryForeground() : tidewellForeground())
                                       .lineLimit(1),
                                   row.enforcementNote,
                                   isSelected ? tidewellPrimaryForeground() : tidewellMutedForeground()),
                       HorizontalAlignment::leading, 2),
                Spacer(8), rowAction(row, add, remove)},
               VerticalAlignment::center, 10)
        .padding(10)
        .background(RoundedRectangle(12).fill(isSelected ? tidewellPrimary() : tidewellBackground()))
        // A chosen row's outline is as thick as forced colours need to tell it from the others, which draw only
        // their outlines, all in one colour; on the row's own fill it does not show, and inset, it lies no further
        // outside the row than a hairline does.
        .overlay(isSelected ? RoundedRectangle(12).inset(1).stroke(tidewellPrimary(), {3})
                            : RoundedRectangle(12).stroke(tidewellBorder(), {1}));
}

// Everything a row shows and acts on: its application and icon, and where its buttons write.
struct AppRowInputs {
    // Compared as a whole to decide whether a kept row is built again.
    AppSelectionRow row;
    std::optional<std::filesystem::path> icon;
    // One list for every row of a render.
    std::shared_ptr<const std::vector<std::string>> blocklistIds;
    // Compared by address only: a different store or services object rebuilds the row, but changes
    // inside the same object do not.
    const void* selectionStore = nullptr;
    const void* services = nullptr;

    // The blocklist ids are compared by content because body makes a new list on each render;
    // comparing the pointer would rebuild every row every time.
    bool operator==(const AppRowInputs& other) const {
        return row == other.row && icon == other.icon && *blocklistIds == *other.blocklistIds &&
               selectionStore == other.selectionStore && services == other.services;
    }
};

// Writes each keystroke straight into the screen's searchText state through its binding.
View searchField(const State<std::string>& searchText) {
    return TextField("Search apps", searchText.binding())
        .modifier(tidewellText(TidewellTextStyle::caption))
        .padding(12)
        .background(RoundedRectangle(12).fill(tidewellBackground()))
        .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}));
}

// Layers the plain background, a faded web grid and a 120-point primary tint band at the top.
View screenBackground() {
    return ZStack(
        {tidewellBackground(), View(TidewellWebGridBackground{.spacing = 44, .lineOpacity = 0.38}).opacity(0.58),
         Rectangle().fill(tidewellPrimary().opacity(0.08)).frame(Frame::fixed(std::nullopt, 120))},
        Alignment::top());
}

}  // namespace

View AppBlockingAppSelectionScreen::body(BuildContext& context) const {
    // Keyed state, so later renders get back the same InstalledApps and its icon cache.
    const auto installed =
        context.state(StateKey<std::shared_ptr<InstalledApps>>{"installedApps"}, std::make_shared<InstalledApps>());
    InstalledApps& apps = *installed.get();
    // The store is created only when the state has none yet; later renders reuse it.
    if (!apps.store)
        apps.store =
            MacInstalledAppStore::create(services->mainActor, services->environment, services->ownBundleIdentifier);
    // Observes both stores so that changes in the scan or in the chosen apps reach the screen.
    observeObject(context, "installedAppStore", apps.store);
    observeObject(context, "selectionStore", selectionStore);
    const auto searchText = context.state(StateKey<std::string>{"searchText"}, std::string());
    // Empty while the last change succeeded.
    const auto errorMessage = context.state(StateKey<std::string>{"errorMessage"}, std::string());

    const AppBlockingAppSelection selection(blocklists, selectionStore, services->ownBundleIdentifier);
    const auto showOutcome = [errorMessage](const ChangeOutcome& outcome) {
        // A success clears the message; a failure shows its text.
        errorMessage.set(outcome ? std::string() : outcome.error());
    };
    // Reads the clock only when called, so each add is stamped at the moment it happens.
    const auto now = [clock = &services->clock] { return platform::Instant(clock->now()); };

    const auto& installedApps = apps.store->apps();
    const bool isScanning = apps.store->isLoading();
    // isScanning holds back the chosen rows that the scan has not found yet.
    auto [selectedCount, matchingCount, rows] = selection.listing(installedApps, *searchText, isScanning);

    // One copy for the actions of every row.
    const auto acting = std::make_shared<const AppBlockingAppSelection>(selection);
    // Rebuilt on every render; AppRowInputs compares it by content, so an unchanged list leaves
    // the rows untouched.
    auto blocklistIds = std::make_shared<std::vector<std::string>>();
    for (const auto& blocklist : blocklists) blocklistIds->push_back(blocklist.id);

    View listArea;
    // The loading card shows only while scanning with nothing to list; once any row exists, the
    // list shows even mid-scan.
    if (isScanning && rows.empty()) {
        listArea = TidewellFocusLoadingCard{.title = "Loading apps",
                                            .message = "Tidewell is scanning installed applications."};
    } else if (!rows.empty()) {
        // Shared with the row builder, which runs later, as rows are needed.
        auto listed = std::make_shared<std::vector<AppSelectionRow>>(std::move(rows));
        // installedApps here is the InstalledApps state object, used for its icon cache, not the
        // vector of apps; selectionStore and services go in as raw pointers for comparison.
        const auto rowAt = [listed, installedApps = installed.get(), blocklistIds, acting, now, showOutcome,
                            selectionStore = selectionStore.get(), services = services.get()](std::size_t index) {
            const AppSelectionRow& row = (*listed)[index];
            std::optional<std::filesystem::path> icon;
            // Only rows with a desktop entry get an icon lookup; a chosen app without a path gets
            // none.
            if (row.appURL) icon = installedApps->icon(*row.appURL, services->environment);
            // A row is built again only when it changed, so a keystroke or a
            // change of one row leaves the others as they are.
            return keptView(AppRowInputs{row, std::move(icon), blocklistIds, selectionStore, services},
                            [acting, now, showOutcome](const AppRowInputs& inputs) {
                                const AppSelectionRow& shown = inputs.row;
                                auto add = [acting, appURL = shown.appURL, now, showOutcome] {
                                    // A row without an entry path adds nothing and leaves the
                                    // message as it is.
                                    if (appURL) showOutcome(acting->addApp(*appURL, now()));
                                };
                                auto remove = [acting, identifier = shown.bundleIdentifier, showOutcome] {
                                    showOutcome(acting->removeApp(identifier));
                                };
                                return appRow(shown, inputs.icon, add, remove);
                            })
                .id(row.bundleIdentifier);
        };
        // Builds rows on demand by index, estimating each at appRowHeight, with 8 points between
        // them.
        listArea = LazyVStack(listed->size(), rowAt, appRowHeight, HorizontalAlignment::leading, 8);
    } else {
        // The trimmed search decides the message: with nothing searched, nothing blockable was
        // found at all.
        listArea =
            emptyListMessage(platform::trimmingWhitespaceAndNewlines(*searchText).empty() ? "No blockable apps found."
                                                                                          : "No apps found.");
    }

    // The second count's label is chosen from the untrimmed search text, while the listing used
    // the trimmed text.
    std::vector<View> cardContent{
        TidewellCardHeader{.title = "Apps", .subtitle = subtitle, .systemImage = "square.grid.2x2", .actions = {}},
        HStack({count(std::to_string(selectedCount), "Selected"), Divider(),
                count(std::to_string(matchingCount),
                      std::string(AppBlockingAppSelection::matchingCountLabel(*searchText)))},
               VerticalAlignment::center, 12),
        searchField(searchText),
        tidewellStyledText("Apps", TidewellTextStyle::meta, tidewellMutedForeground()),
        listArea,
        Button("Choose an app from another folder...",
               [selection, openPanel = services->openPanel, now, showOutcome] {
                   // Uses the selection captured at this render, so a chosen file goes to that
                   // render's first blocklist.
                   selection.chooseAppFromAnotherFolder(*openPanel, now, showOutcome);
               })
            .buttonStyle(linkButtonStyle())
            .tint(tidewellPrimaryText())
            .disabled(!selection.canAdd()),
    };
    // The error line appears after a failed change and stays until a later change succeeds.
    if (!errorMessage->empty()) cardContent.push_back(changeErrorLine(*errorMessage));

    // Weak, so the appear and disappear handlers do not keep the store alive on their own.
    const std::weak_ptr<MacInstalledAppStore> store = apps.store;
    return VStack({headerBar(title, onBack), Divider(),
                   ScrollView(VStack({TidewellCard{VStack(std::move(cardContent), HorizontalAlignment::leading, 14)}},
                                     HorizontalAlignment::leading, 16)
                                  .padding(16)
                                  .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity)))
                       .background(screenBackground())},
                  HorizontalAlignment::leading, 0)
        .onAppear([store] {
            // Starts a fresh scan each time the screen appears, if the store still exists.
            if (const auto scanning = store.lock()) scanning->reload();
        })
        .onDisappear([store] {
            // Stops any scan in progress when the screen goes away.
            if (const auto scanning = store.lock()) scanning->cancel();
        });
}

}  // namespace tidewell
