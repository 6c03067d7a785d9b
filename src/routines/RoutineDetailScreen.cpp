/*
 * Shows the editor for one routine: its enabled switch, app counts, custom sites and filter
 * catalogue. All edits live in view state that persists across builds and is written back only
 * when Save is pressed. The screen wraps an editor keyed by the routine id, and each build reads
 * the state through EditorState::of and hands copies of its handles to the cards and row actions.
 * Save runs a coroutine on the main actor that stores the distraction set, then the activation,
 * reports the outcome in a bottom banner and calls onBack on success unless Cancel came first. The
 * site and filter lists are lazy stacks whose rows are built from small input values.
 */
#include "routines/RoutineDetailScreen.h"

#include "blocking/policy/ActiveBlockingPolicy.h"
#include "blocking/routines/MacRoutineAppRowPresentation.h"
#include "blocking/routines/MacRoutineDraft.h"
#include "blocking/routines/WebsiteDomainEditing.h"
#include "design/TidewellCard.h"
#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellFeedbackView.h"
#include "design/WaitingForConnectionNotice.h"
#include "platform/foundation/LocalizedCollation.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/DisclosureGroup.h"
#include "platform/ui/KeptView.h"
#include "platform/ui/LazyVStack.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"
#include "routines/RoutineEditorFeedback.h"
#include "routines/RoutineViewParts.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tidewell {

using namespace platform::ui;

namespace {

// Serves both as the field's placeholder and inside the invalid-domain message.
constexpr std::string_view exampleDomain = "example.com";
// Shown as the card's title and also used as the switch's accessibility label.
constexpr std::string_view enabledTitle = "Enabled";
// Serves as the card heading and as the text field's accessibility label.
constexpr std::string_view customSitesTitle = "Custom sites";

// Holds the filter and web-token counts shown in the apps card, taken from the routine's backing
// sets as they were on first use.
struct OpenedCounts {
    std::size_t categories = 0;
    std::size_t webTokens = 0;
};

// The editor's own state: created when the editor first shows a routine and
// kept until it closes, whatever the host passes meanwhile.
struct EditorState {
    State<std::vector<std::string>> websites;
    State<std::set<std::string>> selectedFilterIds;
    State<std::optional<bool>> routineActivated;
    State<std::string> newWebsite;
    State<RoutineEditorFeedback> feedback;
    State<bool> isSaving;
    // Cancel was pressed: a save still waiting ends without closing anything.
    State<bool> hasLeft;
    State<bool> categoriesExpanded;
    State<bool> commonExpanded;
    State<bool> otherExpanded;
    // The counts that describe the routine as it was opened, worked out on first use.
    State<std::shared_ptr<std::optional<OpenedCounts>>> openedCounts;

    // Each default is used only the first time its key is read; later builds get the stored value,
    // so the routine passed in only seeds the editor. A routine without backing sets starts with
    // no sites and no filters. The activation starts as the routine's own value, which
    // shownActivation treats as the user's choice when it is set.
    static EditorState of(BuildContext& context, const MacRoutine& routine) {
        const WebsiteBlocklist* first = routine.backingSets.empty() ? nullptr : &routine.backingSets.front();
        return {
            context.state(StateKey<std::vector<std::string>>{"websites"},
                          first ? first->urls.items() : std::vector<std::string>{}),
            context.state(StateKey<std::set<std::string>>{"selectedFilterIds"},
                          first ? std::set<std::string>(first->selectedFilters.begin(), first->selectedFilters.end())
                                : std::set<std::string>{}),
            context.state(StateKey<std::optional<bool>>{"routineActivated"}, routine.activated),
            context.state(StateKey<std::string>{"newWebsite"}, std::string()),
            context.state(StateKey<RoutineEditorFeedback>{"feedback"}, RoutineEditorFeedback::idle()),
            context.state(StateKey<bool>{"isSaving"}, false),
            context.state(StateKey<bool>{"hasLeft"}, false),
            context.state(StateKey<bool>{"categoriesExpanded"}, true),
            context.state(StateKey<bool>{"commonExpanded"}, true),
            context.state(StateKey<bool>{"otherExpanded"}, false),
            context.state(StateKey<std::shared_ptr<std::optional<OpenedCounts>>>{"openedCounts"},
                          std::make_shared<std::optional<OpenedCounts>>()),
        };
    }
};

// Everything a filter's row shows; its button toggles the filter by its identifier.
struct FilterRowInputs {
    std::string id;
    std::string name;
    std::size_t siteCount = 0;
    bool isSelected = false;

    // Defaulted equality compares all four fields, so two equal inputs draw the same row.
    bool operator==(const FilterRowInputs&) const = default;
};

struct FilterGroups {
    std::vector<WebsiteFilter> categories;
    std::vector<WebsiteFilter> common;
    std::vector<WebsiteFilter> other;
};

// The catalogue, then the first blocklist's own copies (a later record of an
// identifier wins), by name in the user's order, split by exact category.
FilterGroups filterGroups(const WebsiteBlockingSnapshot& snapshot, const WebsiteBlocklist* firstBackingSet) {
    // Keyed by identifier, so a blocklist copy replaces the catalogue filter with the same id. The
    // map's text order is also the order the stable sort keeps among equal names.
    std::map<std::string_view, const WebsiteFilter*> byId;
    for (const auto& filter : snapshot.filters) byId[filter.id] = &filter;
    if (firstBackingSet)
        for (const auto& filter : firstBackingSet->filters) byId[filter.id] = &filter;
    std::vector<const WebsiteFilter*> sorted;
    sorted.reserve(byId.size());
    for (const auto& [id, filter] : byId) sorted.push_back(filter);
    platform::LocalizedCollation::current().stableSort(
        sorted, [](const WebsiteFilter* filter) -> const std::string& { return filter->name; });

    FilterGroups groups;
    // Matches exact spellings only; any other category, including an empty one, falls into other.
    for (const WebsiteFilter* filter : sorted) {
        if (filter->category == "group")
            groups.categories.push_back(*filter);
        else if (filter->category == "common")
            groups.common.push_back(*filter);
        else
            groups.other.push_back(*filter);
    }
    return groups;
}

std::optional<bool> shownActivation(const EditorState& state, const MacRoutine& routine,
                                    const std::map<std::string, bool>& optimisticActivations) {
    // Checks its sources in order. A value chosen in the editor wins, then an optimistic
    // activation recorded for the routine's scheduled session, then the routine's own value. When
    // all three are empty the enabled card is left out.
    if (*state.routineActivated) return *state.routineActivated;
    if (routine.scheduledSession) {
        const auto optimistic = optimisticActivations.find(routine.scheduledSession->id);
        if (optimistic != optimisticActivations.end()) return optimistic->second;
    }
    return routine.activated;
}

std::string failureText(const WebsiteBlockingStore& store, std::string_view fallback) {
    // Returns the store's last routine-action error when it has one, and the caller's fallback
    // text otherwise.
    return store.routineActionError->value_or(std::string(fallback));
}

// The save, as one task on the main actor: the distraction set when it
// changed, then the routine when its activation changed; closes on success.
boost::asio::awaitable<void> save(EditorState state, std::shared_ptr<WebsiteBlockingStore> store, AuthToken token,
                                  MacRoutine routine, std::function<void()> onBack) {
    // Each failure shows its message and clears isSaving, so Save is enabled again for a retry.
    const auto fail = [&](std::string message) {
        state.feedback.set(RoutineEditorFeedback::failed(std::move(message)));
        state.isSaving.set(false);
    };
    const std::optional<WebsiteBlocklist> firstBackingSet =
        routine.backingSets.empty() ? std::nullopt : std::optional(routine.backingSets.front());
    // Copies the edits when the task starts, so anything changed while it waits belongs to a later
    // save.
    const std::vector<std::string> websites = *state.websites;
    const std::set<std::string> selectedFilterIds = *state.selectedFilterIds;
    const std::optional<bool> routineActivated = *state.routineActivated;

    // Sites or filters with no blocklist to hold them would be dropped unsaved.
    if (!firstBackingSet && (!websites.empty() || !selectedFilterIds.empty())) {
        fail(std::string(RoutineDetailScreen::noBlocklistMessage));
        co_return;
    }
    // Compares against the routine captured when Save was pressed. Only the first backing set is
    // ever written.
    const bool distractionSetChanged =
        firstBackingSet && (websites != firstBackingSet->urls.items() ||
                            selectedFilterIds != std::set<std::string>(firstBackingSet->selectedFilters.begin(),
                                                                       firstBackingSet->selectedFilters.end()));
    // True only when the user chose a value and it differs from the routine's, so an untouched
    // switch never saves the routine.
    const bool activationChanged = routineActivated && routine.activated != routineActivated;

    if (distractionSetChanged) {
        // A set iterates in plain text order.
        std::vector<std::string> filterIds(selectedFilterIds.begin(), selectedFilterIds.end());
        // A failed set save returns before the activation step, so nothing after it is attempted.
        const bool saved = co_await store->saveDistractionSet(token, *firstBackingSet, websites, filterIds);
        if (!saved) {
            fail(failureText(*store, WebsiteBlockingStore::distractionSetSaveFailedMessage));
            co_return;
        }
    }
    if (activationChanged) {
        if (!routine.scheduledSession) {
            fail("No scheduled routine is attached.");
            co_return;
        }
        // The draft starts from the scheduled session and changes only its activation.
        MacRoutineDraft draft = MacRoutineDraft::fromSession(*routine.scheduledSession);
        draft.activated = *routineActivated;
        const bool saved = co_await store->saveRoutine(token, routine, draft);
        if (!saved) {
            fail(failureText(*store, "Tidewell could not update this routine."));
            co_return;
        }
    }
    // Success clears isSaving and shows the saved banner. onBack runs only if Cancel has not
    // already left the editor, so the editor never closes twice.
    state.feedback.set(RoutineEditorFeedback::saved("Routine updated"));
    state.isSaving.set(false);
    if (!*state.hasLeft) onBack();
}

// Places a number over its label, leading-aligned, and lets it widen to the room the row gives it.
View countCell(std::size_t number, std::string label) {
    return VStack({tidewellStyledText(std::to_string(number), TidewellTextStyle::cardTitle, tidewellForeground()),
                   tidewellStyledText(std::move(label), TidewellTextStyle::meta, tidewellMutedForeground())},
                  HorizontalAlignment::leading, 2)
        .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity));
}

View cardHeading(std::string title, std::string subtitle) {
    return VStack({tidewellStyledText(std::move(title), TidewellTextStyle::cardTitle, tidewellForeground())
                       .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                   tidewellStyledText(std::move(subtitle), TidewellTextStyle::caption, tidewellMutedForeground())},
                  HorizontalAlignment::leading, 4);
}

// A row and the spacing after it, until the page has measured the real ones:
// a line in 10 points of padding, or two lines for a filter.
constexpr double siteRowHeight = 56;
constexpr double filterRowHeight = 62;

// Pads the content by 10 points, draws a rounded fill of radius 12 under it and a 1-point outline
// of the same shape over it.
View outlinedRow(View content, const Color& fill, const Color& outline) {
    return content.padding(10)
        .background(RoundedRectangle(12).fill(fill))
        .overlay(RoundedRectangle(12).stroke(outline, {1}));
}

// Builds every card from one copy of the screen: the screen's mode supplies the routine, and its
// other fields supply the stores, token, connection state and callbacks.
class RoutineEditor {
public:
    explicit RoutineEditor(RoutineDetailScreen screen) : screen_(std::move(screen)) {}

    View body(BuildContext& context) const;

private:
    View header(const EditorState& state) const;
    View enabledCard(const EditorState& state, bool shownOn, bool isRunningNow) const;
    View appsCard(const EditorState& state) const;
    View customSitesCard(const EditorState& state) const;
    View filtersCard(const EditorState& state) const;
    View filterGroup(const EditorState& state, std::string label, const State<bool>& expanded,
                     std::shared_ptr<const std::vector<WebsiteFilter>> filters) const;
    static View banner(const RoutineEditorFeedback& feedback, bool isWaitingForConnection);

    const MacRoutine& routine() const { return screen_.mode.routine; }
    const WebsiteBlocklist* firstBackingSet() const {
        return routine().backingSets.empty() ? nullptr : &routine().backingSets.front();
    }

    RoutineDetailScreen screen_;
};

View RoutineEditor::body(BuildContext& context) const {
    observeObject(context, "blockingDataStore", screen_.blockingDataStore);
    observeObject(context, "appBlockingSelectionStore", screen_.appBlockingSelectionStore);
    // Read once per build, before any card is made, so all cards see the same values.
    const EditorState state = EditorState::of(context, routine());

    std::vector<View> cards;
    // The enabled card appears only when shownActivation yields a value.
    if (const auto shown =
            shownActivation(state, routine(), *screen_.blockingDataStore->optimisticRoutineActivationById)) {
        // The routine counts as running only with a scheduled session that is active at this
        // build's time in the snapshot's timezone. That state locks the switch.
        const bool isRunningNow = routine().scheduledSession &&
                                  isScheduledSessionActive(platform::Instant(context.now()), screen_.snapshot.timezone,
                                                           *routine().scheduledSession);
        cards.push_back(enabledCard(state, *shown, isRunningNow));
    }
    cards.push_back(appsCard(state));
    cards.push_back(customSitesCard(state));
    cards.push_back(filtersCard(state));

    // The scroll content keeps 92 points below the last card. The banner is drawn over the bottom
    // of the same stack.
    const View content = VStack({header(state), Divider(),
                                 ScrollView(VStack(std::move(cards), HorizontalAlignment::leading, 18)
                                                .padding(EdgeInsets{20, 20, 92, 20})
                                                .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity)))},
                                HorizontalAlignment::leading, 0);
    // Layers the background, the content and the banner in that order, aligned at the bottom, so
    // the banner sits over the cards.
    return ZStack({View(tidewellBackground()), content, banner(*state.feedback, screen_.isWaitingForConnection)},
                  Alignment::bottom());
}

View RoutineEditor::header(const EditorState& state) const {
    const bool isSaving = *state.isSaving;
    // Captures copies of the state handles, the store, the token, the routine as it is now and
    // onBack, so the task does not refer back to the editor.
    const auto startSave = [state, store = screen_.blockingDataStore, token = screen_.token, routine = routine(),
                            onBack = screen_.onBack, mainActor = &screen_.mainActor] {
        // Ignores a press that arrives while a save is already running.
        if (*state.isSaving) return;
        // Marked busy before the task starts, so a second press finds it saving.
        state.isSaving.set(true);
        state.feedback.set(RoutineEditorFeedback::saving());
        mainActor->spawn(save(state, store, token, routine, onBack));
    };
    // A save that waits for the connection goes on without the editor.
    const auto leave = [state, onBack = screen_.onBack] {
        // Set before onBack, so a save still waiting will not call onBack again when it finishes.
        state.hasLeft.set(true);
        onBack();
    };
    // Cancel is disabled while saving, except while waiting for the connection; leaving then lets
    // the save go on.
    return HStack({Button(Label("Cancel", "chevron.left"), leave)
                       .modifier(tidewellSecondaryButton())
                       .disabled(isSaving && !screen_.isWaitingForConnection),
                   VStack({tidewellStyledText(routine().title, TidewellTextStyle::sectionTitle,
                                              tidewellPrimaryForeground())
                               .accessibilityAddTraits({AccessibilityTrait::isHeader}),
                           tidewellStyledText(routine().description, TidewellTextStyle::caption,
                                              tidewellPrimaryForeground().opacity(0.78))
                               .fixedSize(false, true)},
                          HorizontalAlignment::leading, 4),
                   Spacer(),
                   Button(Text(isSaving ? "Saving..." : "Save").frame(Frame::flexible().withMinWidth(52)), startSave)
                       .modifier(tidewellSecondaryButton())
                       .disabled(isSaving)},
                  VerticalAlignment::center, 12)
        .padding(16)
        .background(tidewellPrimary());
}

View RoutineEditor::enabledCard(const EditorState& state, bool shownOn, bool isRunningNow) const {
    // The caption depends on the exact title "Permanent Routine", which gets the around-the-clock
    // wording.
    std::vector<View> texts{
        tidewellStyledText(std::string(enabledTitle), TidewellTextStyle::cardTitle, tidewellForeground())
            .accessibilityAddTraits({AccessibilityTrait::isHeader}),
        tidewellStyledText(routine().title == "Permanent Routine"
                               ? "When enabled, blocking runs around the clock."
                               : "When enabled, this routine can start automatically on "
                                 "schedule.",
                           TidewellTextStyle::caption, tidewellMutedForeground()),
    };
    // The extra note explains why the switch below is disabled.
    if (isRunningNow)
        texts.push_back(
            tidewellStyledText("This routine is running right now. It can't be disabled until the current block ends.",
                               TidewellTextStyle::caption, tidewellMutedForeground()));
    const Color& pillColor = shownOn ? tidewellSuccess() : tidewellMutedForeground();
    texts.push_back(routineStatusPill(Circle().fill(pillColor),
                                      tidewellStyledText(shownOn ? "On" : "Off", TidewellTextStyle::meta, pillColor))
                        .background(Capsule().fill(shownOn ? tidewellSuccess().opacity(0.12) : tidewellMuted())));

    // The switch reads the shown value rather than the stored state, so it agrees with an
    // optimistic or saved activation. Setting it records the user's choice and clears earlier
    // feedback.
    const Binding<bool> activation{[shownOn] { return shownOn; },
                                   [state](bool isOn) {
                                       state.routineActivated.set(isOn);
                                       state.feedback.set(RoutineEditorFeedback::idle());
                                   }};
    return TidewellCard{HStack({VStack(std::move(texts), HorizontalAlignment::leading, 6), Spacer(12),
                                // The switch shows no words of its own: it is read by the card's title.
                                Toggle(View(), activation)
                                    .tint(tidewellPrimary())
                                    .disabled(isRunningNow || *state.isSaving)
                                    .accessibilityLabel(std::string(enabledTitle))},
                               VerticalAlignment::center, 14)};
}

View RoutineEditor::appsCard(const EditorState& state) const {
    // Counts apps from the routine's current blocklists and the selection store. Select apps is
    // disabled when the routine has no current blocklist.
    const std::vector<WebsiteBlocklist> current = currentBackingSets(screen_.snapshot, routine());
    const std::size_t apps =
        blockedAppsForBlocklists(current, screen_.appBlockingSelectionStore->selectionsByBlocklistId()).size();
    // Counted once from the routine as it was on first use and kept through the shared pointer
    // held in state, so later changes to its backing sets leave these two numbers as they were.
    std::optional<OpenedCounts>& opened = **state.openedCounts;
    if (!opened)
        opened = OpenedCounts{selectedFilterCount(routine().backingSets), blockedSites(routine().backingSets).size()};
    const auto [categories, webTokens] = *opened;

    return TidewellCard{
        VStack({cardHeading("Apps", "Choose the apps and app categories this blocks on this Mac."),
                HStack({countCell(apps, "Apps"), Divider(), countCell(categories, "Categories"), Divider(),
                        countCell(webTokens, "Web tokens")},
                       VerticalAlignment::center, 12),
                Button(Label("Select apps", "square.grid.2x2").frame(Frame::flexible().withMaxWidth(infinity)),
                       screen_.onSelectApps)
                    .modifier(tidewellSecondaryButton())
                    .disabled(current.empty())},
               HorizontalAlignment::leading, 14)};
}

View RoutineEditor::customSitesCard(const EditorState& state) const {
    const auto addDomain = [state] {
        // addWebsiteDomain decides among three outcomes. Only an added domain replaces the list,
        // clears the field and the feedback; a duplicate or invalid entry keeps the typed text and
        // shows a failure.
        auto addition = addWebsiteDomain(*state.newWebsite, *state.websites);
        switch (addition.outcome) {
            case WebsiteDomainAddOutcome::added:
                state.websites.set(std::move(addition.sites));
                state.newWebsite.set(std::string());
                state.feedback.set(RoutineEditorFeedback::idle());
                return;
            case WebsiteDomainAddOutcome::duplicate:
                state.feedback.set(RoutineEditorFeedback::failed("That domain is already in this routine."));
                return;
            case WebsiteDomainAddOutcome::invalid:
                state.feedback.set(
                    RoutineEditorFeedback::failed("Enter a valid domain like " + std::string(exampleDomain) + "."));
                return;
        }
    };

    // Submitting the field and pressing plus run the same action.
    const View entryRow = HStack({TextField(std::string(exampleDomain), state.newWebsite.binding())
                                      .accessibilityLabel(std::string(customSitesTitle))
                                      .modifier(tidewellText(TidewellTextStyle::caption))
                                      .padding(12)
                                      .background(RoundedRectangle(12).fill(tidewellBackground()))
                                      .overlay(RoundedRectangle(12).stroke(tidewellBorder(), {1}))
                                      .onSubmit(addDomain),
                                  Button(Image::system("plus").frame(Frame::fixed(32, 32)), addDomain)
                                      .modifier(tidewellPrimaryButton())
                                      .help("Add site")},
                                 VerticalAlignment::center, 8);

    View siteList;
    // One copy of the state for the actions of every row.
    const auto shared = std::make_shared<const EditorState>(state);
    // An empty list shows a note in place of the stack.
    if (state.websites->empty()) {
        siteList = tidewellStyledText("No custom sites added.", TidewellTextStyle::caption, tidewellMutedForeground());
    } else {
        // Rows are built lazily by index, with siteRowHeight as the estimate until they are
        // measured and 8 points between them.
        siteList = LazyVStack(
            state.websites->size(),
            [shared](std::size_t index) {
                // Reads the site at this index through the shared copy of the state handles.
                const std::string& site = (*shared->websites)[index];
                // Built from the site text alone and identified by it, so removing one site leaves
                // the identity of the other rows unchanged.
                return keptView(
                           site,
                           [shared](const std::string& shown) {
                               // Removes every entry equal to the shown text from the current list
                               // rather than working by index, so a row built earlier still
                               // removes its own site.
                               const auto remove = [state = *shared, site = shown] {
                                   std::vector<std::string> remaining = *state.websites;
                                   std::erase(remaining, site);
                                   state.websites.set(std::move(remaining));
                                   state.feedback.set(RoutineEditorFeedback::idle());
                               };
                               return outlinedRow(
                                   HStack({Image::system("globe")
                                               .foregroundColor(tidewellMutedForeground())
                                               .frame(Frame::fixed(18, std::nullopt)),
                                           tidewellStyledText(shown, TidewellTextStyle::caption, tidewellForeground())
                                               .lineLimit(1)
                                               .truncationMode(TruncationMode::middle),
                                           Spacer(),
                                           Button(Image::system("xmark").frame(Frame::fixed(28, 28)), remove)
                                               .buttonStyle(plainButtonStyle())
                                               .help("Remove " + shown)},
                                          VerticalAlignment::center, 10),
                                   tidewellBackground(), tidewellBorder());
                           })
                    .id(site);
            },
            siteRowHeight, HorizontalAlignment::center, 8);
    }

    return TidewellCard{VStack(
        {cardHeading(std::string(customSitesTitle), "Add domains like youtube.com or reddit.com."), entryRow, siteList},
        HorizontalAlignment::leading, 14)};
}

View RoutineEditor::filtersCard(const EditorState& state) const {
    // Shared with the rows, which read their filters as they are built.
    const auto groups = std::make_shared<const FilterGroups>(filterGroups(screen_.snapshot, firstBackingSet()));
    const auto group = [&](const std::vector<WebsiteFilter>& filters) {
        // Makes an aliasing pointer: it points at one vector but shares ownership of the whole
        // groups object, so the rows keep it alive.
        return std::shared_ptr<const std::vector<WebsiteFilter>>(groups, &filters);
    };
    std::vector<View> items{cardHeading("Filters", "Choose reusable website groups from the Tidewell catalog."),
                            filterGroup(state, "Categories", state.categoriesExpanded, group(groups->categories)),
                            filterGroup(state, "Common websites", state.commonExpanded, group(groups->common))};
    // Other appears only when it has filters; categories and common are always shown, even when
    // empty.
    if (!groups->other.empty()) items.push_back(filterGroup(state, "Other", state.otherExpanded, group(groups->other)));
    // As wide as the other cards, whose rows fill their width, while its groups are closed.
    return TidewellCard{VStack(std::move(items), HorizontalAlignment::leading, 14)
                            .frame(Frame::flexible(Alignment::topLeading()).withMaxWidth(infinity))};
}

View RoutineEditor::filterGroup(const EditorState& state, std::string label, const State<bool>& expanded,
                                std::shared_ptr<const std::vector<WebsiteFilter>> filters) const {
    View content;
    // A collapsed group leaves content empty; the disclosure label and its binding still draw.
    if (!*expanded) {
        // Closed groups draw nothing inside.
    } else if (filters->empty()) {
        content = tidewellStyledText("No filters available.", TidewellTextStyle::caption, tidewellMutedForeground())
                      .frame(Frame::flexible(Alignment::leading()).withMaxWidth(infinity))
                      .padding(EdgeInsets::vertical(4));
    } else {
        // One copy of the state for the actions of every row.
        const auto shared = std::make_shared<const EditorState>(state);
        content =
            LazyVStack(
                filters->size(),
                [filters, shared](std::size_t index) {
                    const WebsiteFilter& filter = (*filters)[index];
                    // Built from everything the row shows, selection included, so toggling a
                    // filter changes its inputs while its id stays the same.
                    return keptView(
                               FilterRowInputs{filter.id, filter.name, filter.urls.size(),
                                               shared->selectedFilterIds->contains(filter.id)},
                               [shared](const FilterRowInputs& inputs) {
                                   // Toggles the filter by id in the current set: when erase
                                   // removes nothing, the id was absent and is inserted.
                                   const auto toggle = [state = *shared, id = inputs.id] {
                                       std::set<std::string> ids = *state.selectedFilterIds;
                                       if (!ids.erase(id)) ids.insert(id);
                                       state.selectedFilterIds.set(std::move(ids));
                                       state.feedback.set(RoutineEditorFeedback::idle());
                                   };
                                   const bool isSelected = inputs.isSelected;
                                   const View row = HStack(
                                       {Image::system(isSelected ? "checkmark.circle.fill" : "circle")
                                            .foregroundColor(isSelected ? tidewellPrimaryText()
                                                                        : tidewellMutedForeground())
                                            .frame(Frame::fixed(20, std::nullopt)),
                                        VStack({tidewellStyledText(inputs.name, TidewellTextStyle::caption,
                                                                   tidewellForeground()),
                                                tidewellStyledText(std::to_string(inputs.siteCount) + " sites",
                                                                   TidewellTextStyle::meta, tidewellMutedForeground())},
                                               HorizontalAlignment::leading, 2),
                                        Spacer()},
                                       VerticalAlignment::center, 10);
                                   // Makes the whole outlined row the button. Its traits report a
                                   // toggle, marked selected when the filter is chosen.
                                   return Button(outlinedRow(row, isSelected ? tidewellAccent() : tidewellBackground(),
                                                             isSelected ? tidewellPrimaryText().opacity(0.25)
                                                                        : tidewellBorder()),
                                                 toggle)
                                       .buttonStyle(plainButtonStyle())
                                       .accessibilityAddTraits(isSelected ? std::vector{AccessibilityTrait::isToggle,
                                                                                        AccessibilityTrait::isSelected}
                                                                          : std::vector{AccessibilityTrait::isToggle});
                               })
                        .id(filter.id);
                },
                filterRowHeight, HorizontalAlignment::center, 8)
                .padding(EdgeInsets{8, 0, 0, 0});
    }
    // The group's open state lives in the editor's state, so it survives rebuilds.
    return DisclosureGroup(tidewellStyledText(std::move(label), TidewellTextStyle::caption, tidewellForeground()),
                           expanded.binding(), content)
        .tint(tidewellMutedForeground());
}

View RoutineEditor::banner(const RoutineEditorFeedback& feedback, bool isWaitingForConnection) {
    View shown;
    // A save shows the waiting notice only while the connection is awaited; an ordinary save in
    // progress shows no banner.
    const bool waits = feedback.kind == RoutineEditorFeedback::Kind::saving && isWaitingForConnection;
    if (waits)
        shown = WaitingForConnectionNotice{
            "Your changes are saved once it is back while Tidewell runs, also after Cancel."};
    else if (feedback.kind == RoutineEditorFeedback::Kind::saved)
        shown = TidewellFeedbackView{.title = "Updated",
                                     .message = feedback.message,
                                     .tone = TidewellPillTone::active,
                                     .systemImage = "checkmark.circle.fill"};
    else if (feedback.kind == RoutineEditorFeedback::Kind::failed)
        shown = TidewellFeedbackView{.title = "Not updated",
                                     .message = feedback.message,
                                     .tone = TidewellPillTone::destructive,
                                     .systemImage = "exclamationmark.triangle.fill"};
    // Idle feedback and a save not waiting for the connection leave the banner empty, without
    // padding or transition.
    if (shown.isEmpty()) return shown;
    // The animation follows the shown title or message, so a new message animates in while an
    // unchanged one stays put.
    return shown.padding(EdgeInsets{0, 20, 20, 20})
        .transition(Transition::move(Edge::bottom).combined(Transition::opacity()))
        .animation(Animation::easeInOut(0.25),
                   waits ? std::string(WaitingForConnectionNotice::title) : feedback.message);
}

}  // namespace

// Copies the whole screen into the editor on each build; the user's edits stay in the editor's
// view state, not in this copy.
platform::ui::View RoutineDetailScreen::body() const {
    // Keyed by the routine: another routine gets an editor of its own.
    return View(RoutineEditor(*this)).id(mode.routine.id);
}

}  // namespace tidewell
