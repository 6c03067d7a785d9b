/*
 * Tests how the popover's detail screens hand off to one another and what they show. Each case
 * opens a content view on one screen, acts on it, and reads which screen is showing from text that
 * only that screen shows. The fixture signs in, loads two blocklists and one routine, and chooses
 * apps so the tabs and detail screens appear. redeliver answers the latest backend queries again
 * to mimic a server change while a screen is open. Other cases check app-selection content for
 * each source, the scheduled sessions page address for each build, and routine saves that wait on
 * the connection or fail.
 */
#include "app/popover/DetailScreens.h"
#include "app/support/PopoverFixture.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tidewell::app {
namespace {

namespace kind = platform::ui::kind;
using FocusState = FocusSessionStore::State;
using Screen = PopoverDetailScreen;
using Source = AppSelectionSource;

// What tells a person which screen the popover shows.
constexpr std::string_view tabsText = "Start a timed session. Your devices block distractions while you focus.";
constexpr std::string_view editorText = "Custom sites";
constexpr std::string_view routineAppsText = "Choose apps Workday Routine blocks locally on this Mac.";
constexpr std::string_view deepWorkAppsText = "Choose apps Tidewell blocks while you are in a deep work session.";
constexpr std::string_view deepWorkSettingsText = "Deep Work Settings";

// Builds the workday blocklist. Its sites default to one entry, and redeliver passes other lists
// so a later delivery differs from the first.
WebsiteBlocklist workday(std::vector<std::string> urls = {"news.example"}) {
    return {.id = "workday", .name = "Workday", .urls = platform::SharedList<std::string>(std::move(urls))};
}

// The routine carries the blocklist both by id and embedded, so a changed site list reaches the
// routine query as well as the blocklist query.
ScheduledWebsiteBlockingSession workdayRoutine(std::vector<std::string> urls = {"news.example"}) {
    return {.id = "routine-workday",
            .name = "Workday Routine",
            .activated = true,
            .startTimeHour = 9,
            .endTimeHour = 17,
            .repeatOn = {WebsiteBlockingWeekday::monday},
            .blocklistIds = {"workday"},
            .blocklists = {workday(std::move(urls))}};
}

class DetailScreensTest : public testing::PopoverFixture {
protected:
    // Signed in with setup done and an app chosen, so the tabs and detail screens show.
    void account() {
        signIn();
        // Two blocklists, workday and deep-work, plus the one routine over workday; the routine
        // editor and the deep work screens read these.
        loadAccount({workday(), {.id = "deep-work", .name = "Deep Work"}}, {workdayRoutine()});
        ASSERT_TRUE(selectionStore->add(app("slack", "Slack"), "workday"));
        // Onboarding stays done even once the routine is gone.
        ASSERT_TRUE(selectionStore->add(app("steam", "Steam"), "deep-work"));
        settle();
    }

    // Precondition: account has run, so the store's snapshot holds the workday routine for front
    // to pick.
    MacRoutine row() { return macRoutines(*routineStore->snapshot, std::nullopt).front(); }

    // Only the newest query of each kind receives the new sites, as a server update would deliver
    // them; the deep-work blocklist is sent again unchanged.
    void redeliver(std::vector<std::string> urls) {
        routineBackend->blocklistQueries.back()->deliver(
            std::vector<WebsiteBlocklist>{workday(urls), {.id = "deep-work", .name = "Deep Work"}});
        routineBackend->routineQueries.back()->deliver(std::vector{workdayRoutine(urls)});
        settle();
    }

    // The one screen among those a detail screen can be.
    std::string screen() {
        // Every match is joined with "and" rather than stopping at the first, so two screens
        // showing at once yields a name no case expects, such as "editor and routine apps".
        const std::pair<std::string_view, const char*> screens[] = {{tabsText, "tabs"},
                                                                    {editorText, "editor"},
                                                                    {routineAppsText, "routine apps"},
                                                                    {deepWorkAppsText, "deep work apps"},
                                                                    {deepWorkSettingsText, "deep work settings"}};
        std::string shown;
        for (const auto& [text, name] : screens)
            if (shows(text)) shown += shown.empty() ? name : std::string(" and ") + name;
        return shown;
    }

    std::vector<std::string> sites() {
        std::vector<std::string> listed;
        // Each listed site has a remove button whose help text is "Remove " followed by the site.
        // Only buttons count, so other nodes carrying such help text are left out.
        for (const auto* node : tree().findAll([](const platform::ui::Node& node) {
                 const auto* help = node.modifier<platform::ui::Help>();
                 return help && help->text.starts_with("Remove ") && node.is<kind::Button>();
             }))
            listed.push_back(node->modifier<platform::ui::Help>()->text.substr(7));
        return listed;
    }

    void addSite(std::string site) {
        // The first text field found in the tree is the one typed into.
        const auto* field = tree().find([](const platform::ui::Node& node) { return node.is<kind::TextField>(); });
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(host->type(*field, std::move(site)));
        // Settling before the press lets the typed text reach the view before Add site reads it.
        settle();
        ASSERT_TRUE(press("Add site"));
    }
};

// A case with no starting screen opens on the tabs. Each case presses one control and expects the
// named screen; the streamed text names the case when an assertion fails.
TEST_F(DetailScreensTest, EveryEntryAndEveryBackAssignsTheNextScreen) {
    account();
    // Every case shares this loaded, idle focus session.
    focusSessionStore->state = FocusState::loaded(FocusSession{.id = "session-1", .state = FocusSessionState::idle});
    const struct {
        std::optional<Screen> from;
        std::string control;
        std::string to;
    } cases[] = {
        {std::nullopt, "Open deep work settings", "deep work settings"},
        {std::nullopt, "Add apps", "deep work apps"},
        {Screen{Screen::Routine{row()}}, "Select apps", "routine apps"},
        {Screen{Screen::Routine{row()}}, "Cancel", "tabs"},
        {Screen{Screen::DeepWorkSettings{}}, "Select apps", "deep work apps"},
        {Screen{Screen::DeepWorkSettings{}}, "Back", "tabs"},
        {Screen{Screen::DeepWorkSettings{}}, "Cancel", "tabs"},
        {Screen{Screen::DeepWorkSettings{}}, "Save settings", "tabs"},
        {Screen{Screen::AppSelection{Source{Source::Routine{row()}}}}, "Back", "editor"},
        {Screen{Screen::AppSelection{Source{Source::Focus{}}}}, "Back", "tabs"},
        {Screen{Screen::AppSelection{Source{Source::DeepWorkSettings{}}}}, "Back", "deep work settings"},
    };
    for (const auto& [from, control, to] : cases) {
        // Each case builds a fresh view, so one case's navigation cannot carry into the next.
        show(contentView({.detailScreen = from}));
        EXPECT_TRUE(press(control)) << control << " to " << to;
        EXPECT_EQ(screen(), to) << control;
    }
}

// The routine source uses the routine's title and blocklists. The focus and deep work settings
// sources fall back to deep-work unless a session names blocklists, in which case the session's
// ids are used.
TEST_F(DetailScreensTest, EachSourceChoosesItsTitleAndBlocklists) {
    account();
    const auto ids = [](const std::vector<WebsiteBlocklist>& blocklists) {
        std::vector<std::string> found;
        for (const auto& blocklist : blocklists) found.push_back(blocklist.id);
        return found;
    };
    // Renaming only the copy shows the title comes from the source passed in, while the snapshot
    // still calls the routine Workday Routine.
    MacRoutine rest = row();
    rest.title = "Rest Routine";
    const auto snapshot = *routineStore->snapshot;
    const FocusSession session{.id = "session-1", .blocklistIds = {"workday"}};
    const struct {
        Source source;
        std::optional<FocusSession> session;
        std::string title;
        std::string subtitle;
        std::vector<std::string> blocklists;
    } cases[] = {
        {Source{Source::Routine{rest}},
         std::nullopt,
         "Rest Routine apps",
         "Choose apps Rest Routine blocks locally on this Mac.",
         {"workday"}},
        {Source{Source::Focus{}}, std::nullopt, "Deep Work apps", std::string(deepWorkAppsText), {"deep-work"}},
        {Source{Source::DeepWorkSettings{}},
         std::nullopt,
         "Deep Work apps",
         std::string(deepWorkAppsText),
         {"deep-work"}},
        {Source{Source::Focus{}}, session, "Deep Work apps", std::string(deepWorkAppsText), {"workday"}},
        {Source{Source::DeepWorkSettings{}}, session, "Deep Work apps", std::string(deepWorkAppsText), {"workday"}},
    };
    for (const auto& testCase : cases) {
        const auto content = appSelectionContent(testCase.source, snapshot, testCase.session);
        EXPECT_EQ(content.title, testCase.title);
        EXPECT_EQ(content.subtitle, testCase.subtitle);
        EXPECT_EQ(ids(content.blocklists), testCase.blocklists) << testCase.title;
    }

    // On screen, the routine's picker edits the routine's blocklist.
    show(contentView({.detailScreen = Screen{Screen::AppSelection{Source{Source::Routine{rest}}}}}));
    // Only after finishScan is the picker expected to list Slack, which account chose for workday,
    // with a remove button.
    finishScan();
    EXPECT_TRUE(shows("Rest Routine apps"));
    EXPECT_TRUE(shows("Choose apps Rest Routine blocks locally on this Mac."));
    EXPECT_NE(button("Remove Slack"), nullptr);
}

TEST_F(DetailScreensTest, TheRoutinesPageIsLocalOnlyInALocalBuild) {
    const struct {
        std::string buildEnvironment;
        std::string signIn;
        std::string page;
    } cases[] = {
        {"Production", "http://localhost:3000/desktop-auth?from=app#top", "http://localhost:3000/scheduled-sessions"},
        {"local", "https://dev.tidewell.test:8443/desktop-auth?x=1",
         "https://dev.tidewell.test:8443/scheduled-sessions"},
        {"Production", "https://tidewell.app/desktop-auth", "https://tidewell.app/scheduled-sessions"},
        {"local", "desktop-auth", "https://tidewell.app/scheduled-sessions"},
    };
    // The page keeps the sign-in address's scheme, host and port, drops its path, query and
    // fragment, and takes the scheduled-sessions path. The last case shows a value with no host
    // falling back to the default page even in a local build.
    for (const auto& [buildEnvironment, signIn, page] : cases)
        EXPECT_EQ(scheduledSessionsPageURL(buildEnvironment, url(signIn)).absoluteString(), page) << signIn;
}

TEST_F(DetailScreensTest, BackFromARoutinesAppsShowsTheRoutineAsSavedAndDropsUnsavedEdits) {
    account();
    show(contentView({.detailScreen = Screen{Screen::Routine{row()}}}));
    ASSERT_EQ(sites(), std::vector<std::string>{"news.example"});

    addSite("unsaved.example");
    // The server now delivers a second saved site while the typed one is still unsaved; going to
    // the apps and back reopens the editor from the delivered routine, so the typed site is
    // dropped.
    redeliver({"news.example", "saved.example"});
    ASSERT_TRUE(press("Select apps"));
    ASSERT_TRUE(press("Back"));
    EXPECT_EQ(screen(), "editor");
    EXPECT_EQ(sites(), (std::vector<std::string>{"news.example", "saved.example"}));

    // A routine gone meanwhile opens as it was captured.
    ASSERT_TRUE(press("Select apps"));
    // An empty delivery removes the routine from the store while the picker is showing.
    routineBackend->routineQueries.back()->deliver(std::vector<ScheduledWebsiteBlockingSession>{});
    settle();
    ASSERT_TRUE(press("Back"));
    EXPECT_EQ(screen(), "editor");
    EXPECT_EQ(sites(), (std::vector<std::string>{"news.example", "saved.example"}));
}

TEST_F(DetailScreensTest, ASaveWaitingForTheConnectionLetsTheEditorBeLeftAndClosesNothingLater) {
    account();
    show(contentView({.detailScreen = Screen{Screen::Routine{row()}}}));
    addSite("games.example");
    // Holding mutations keeps the save pending. Reporting the connection down then swaps the
    // covering "Updating routine" message for a waiting notice that still lets Cancel leave.
    routineBackend->mutations.hold();
    ASSERT_TRUE(press("Save"));
    deploymentConnection->report(1, false);
    settle();
    EXPECT_FALSE(shows("Updating routine"));
    EXPECT_TRUE(shows("Waiting for the connection"));
    ASSERT_TRUE(press("Cancel"));
    EXPECT_EQ(screen(), "tabs");

    // Another screen opened meanwhile stays when the save lands.
    ASSERT_TRUE(press("Open deep work settings"));
    EXPECT_EQ(screen(), "deep work settings");
    // Restoring the connection and releasing the held mutation let the save finish after the
    // editor was left.
    deploymentConnection->report(1, true);
    routineBackend->mutations.release();
    settle();
    EXPECT_EQ(screen(), "deep work settings");
    // One write: the save was neither dropped by leaving the editor nor sent twice when the
    // connection returned.
    EXPECT_EQ(routineBackend->writes.size(), 1u);
}

TEST_F(DetailScreensTest, WhileTheStoreSavesTheEditorIsCoveredAndAFailureKeepsItsText) {
    account();
    show(contentView({.detailScreen = Screen{Screen::Routine{row()}}}));
    addSite("games.example");
    routineBackend->mutations.hold();
    ASSERT_TRUE(press("Save"));
    EXPECT_TRUE(shows("Updating routine"));
    EXPECT_TRUE(shows("Syncing changes to Tidewell."));
    // While connected, an in-flight save covers the editor, so Cancel cannot be pressed.
    EXPECT_FALSE(press("Cancel"));

    // failNext makes the named mutation fail once with this error when it is released. The editor
    // stays open with the typed site kept.
    routineBackend->mutations.failNext("blocked_lists:updateBlocklist",
                                       std::make_exception_ptr(std::runtime_error("server said no")));
    routineBackend->mutations.release();
    settle();
    EXPECT_FALSE(shows("Updating routine"));
    EXPECT_EQ(screen(), "editor");
    EXPECT_EQ(sites(), (std::vector<std::string>{"news.example", "games.example"}));

    ASSERT_TRUE(press("Cancel"));
    EXPECT_EQ(screen(), "tabs");
    // The message survives leaving the editor; it joins the store's own text and the server's
    // reason with a newline.
    EXPECT_EQ(*routineStore->routineActionError, "Tidewell could not save this distraction set.\nserver said no");
}

}  // namespace
}  // namespace tidewell::app
