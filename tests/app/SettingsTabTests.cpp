#include "app/popover/DebugPanel.h"
#include "app/popover/SettingsTab.h"
#include "app/support/PopoverFixture.h"
#include "platform/foundation/TimeZoneProvider.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <date/tz.h>

namespace tidewell::app {
namespace {

namespace kind = platform::ui::kind;
using namespace std::chrono_literals;
using platform::ui::Node;
using testing::jwt;

constexpr std::string_view developerEmail = "dev@tidewell.app";

class SettingsTabTest : public testing::PopoverFixture {
protected:
    // Signed in with this token, setup done, on the settings tab.
    void showSettings(const std::string& token, PopoverState state = {}) {
        signIn(token);
        loadAccount({{.id = "workday", .name = "Workday"}}, {routineOver("workday")});
        ASSERT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        state.selectedTab = PopoverTab::settings;
        show(contentView(std::move(state)));
    }
    void showSettings(PopoverState state = {}) { showSettings(tokenText(), std::move(state)); }

    std::string tokenWith(std::string_view claims) const {
        return jwt(fmt::format(R"({{"exp":{}{}}})", epochSeconds(launch + 24h), claims));
    }

    void configure(std::map<std::string, platform::InfoValue, std::less<>> entries) {
        entries.emplace("CFBundleShortVersionString", std::string("1.4.0"));
        info = platform::InfoDictionary(std::move(entries));
    }

    // Every text and label title shown, in reading order.
    std::vector<std::string> shownTexts() {
        std::vector<std::string> texts;
        tree().findAll([&](const Node& node) {
            if (const auto* text = node.as<kind::Text>()) texts.push_back(text->text);
            if (const auto* label = node.as<kind::Label>()) texts.push_back(label->title);
            return false;
        });
        return texts;
    }
    std::ptrdiff_t positionOf(std::string_view text) {
        const auto texts = shownTexts();
        return std::ranges::find(texts, text) - texts.begin();
    }

    const Node* adminPanel() { return tree().find<kind::DisclosureGroup>(); }
    bool pressInAdminPanel(std::string_view text) {
        const Node* found = testing::findButton(*adminPanel(), text);
        EXPECT_NE(found, nullptr) << "no button " << text;
        const bool pressed = found && host->press(*found);
        settle();
        return pressed;
    }
    std::string helpOf(std::string_view text) { return button(text)->modifier<platform::ui::Help>()->text; }
    // How much of itself the button draws: a disabled one is dimmed.
    double drawnOpacity(std::string_view text) {
        const auto* opacity = button(text)->children.front().modifier<platform::ui::Opacity>();
        return opacity ? opacity->value : 1.0;
    }
};

TEST_F(SettingsTabTest, AnUpdateCardLeadsOnlyWhileTheBuildIsNotCurrent) {
    const struct {
        MacUpdateState state;
        std::string notice;
    } cases[] = {
        {MacUpdateState::current, ""},
        {MacUpdateState::available, "Update available"},
        {MacUpdateState::required, "Update required"},
    };
    signIn();
    for (const auto& [state, notice] : cases) {
        setUpdateState(state);
        PopoverState popover{.selectedTab = PopoverTab::settings};
        // Rendered on its own: a required update replaces the whole popover with its notice.
        show(platform::ui::View(
            SettingsTab{*authStore->token(), contentView(), platform::ui::Binding<PopoverState>::constant(popover)}));
        const auto texts = shownTexts();
        if (notice.empty()) {
            EXPECT_EQ(texts.front(), "General");
            EXPECT_FALSE(shows("Update available"));
        } else {
            EXPECT_EQ(texts.front(), notice) << notice;
            EXPECT_LT(positionOf(notice), positionOf("General"));
        }
    }
}

TEST_F(SettingsTabTest, TheCardsComeInOrder) {
    showSettings();
    const std::vector<std::string> titles{"General", "Account", "Help", "Session"};
    std::ptrdiff_t previous = -1;
    for (const auto& title : titles) {
        const auto position = positionOf(title);
        EXPECT_GT(position, previous) << title;
        previous = position;
    }
    EXPECT_EQ(adminPanel(), nullptr) << "an ordinary account in a production build";
}

TEST_F(SettingsTabTest, TheAccountLinesShowWhatTheTokenNames) {
    const struct {
        std::string claims;
        std::optional<std::string> name;
        std::optional<std::string> email;
    } cases[] = {
        {R"(,"name":"Ada Lovelace","username":"ada","email":"ada@example.com")", "Ada Lovelace", "ada@example.com"},
        {R"(,"username":"ada","email":"ada@example.com")", "ada", "ada@example.com"},
        {R"(,"username":"ada")", "ada", std::nullopt},
        {R"(,"email":"ada@example.com")", std::nullopt, "ada@example.com"},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& [claims, name, email] : cases) {
        authStore->signOut();
        showSettings(tokenWith(claims));
        EXPECT_EQ(shows("Name"), name.has_value()) << claims;
        EXPECT_TRUE(!name || shows(*name)) << claims;
        EXPECT_EQ(shows("Email"), email.has_value()) << claims;
        EXPECT_TRUE(!email || shows(*email)) << claims;
        const bool anonymous = !name && !email;
        EXPECT_EQ(shows("Signed in"), anonymous) << claims;
        if (anonymous) {
            EXPECT_LT(positionOf("Signed in"), positionOf("Update user settings"));
        }
    }
}

TEST_F(SettingsTabTest, TheWebLinksOpenTheWebServicesOwnPagesInEveryBuild) {
    const struct {
        std::string build;
        std::string button;
        std::string page;
    } cases[] = {
        {"Production", "Open web", "https://tidewell.app/settings"},
        {"Production", "Open FAQ in Tidewell", "https://tidewell.app/faq"},
        {"Production", "Open Blog in Tidewell", "https://tidewell.app/blog"},
        {"local", "Open web", "https://tidewell.app/settings"},
        {"local", "Open FAQ in Tidewell", "https://tidewell.app/faq"},
        {"local", "Open Blog in Tidewell", "https://tidewell.app/blog"},
    };
    for (const auto& [build, button, page] : cases) {
        configure({{"TWBuildEnvironment", build}});
        environment.set("TIDEWELL_MACOS_AUTH_URL", build == "local" ? "http://127.0.0.1:8787/desktop-auth" : "");
        authStore->signOut();
        showSettings();
        opened.clear();
        EXPECT_TRUE(press(button)) << build << " " << button;
        EXPECT_EQ(opened, std::vector<std::string>{page}) << build << " " << button;
    }
}

TEST_F(SettingsTabTest, TheLoginItemIsReadAgainEachTimeTheTabAppears) {
    showSettings();
    const int readsOnFirstShow = loginItemReads;
    EXPECT_TRUE(press("Focus"));
    EXPECT_EQ(loginItemReads, readsOnFirstShow);
    EXPECT_TRUE(press("Settings"));
    EXPECT_EQ(loginItemReads, readsOnFirstShow + 1);
    EXPECT_TRUE(shows("Open Tidewell at login"));
}

TEST_F(SettingsTabTest, SignOutIsRefusedWhileTheMacBlocksAndQuitAsksTheQuitGuard) {
    const struct {
        std::string name;
        std::function<void()> arrange;
        bool blocking;
    } cases[] = {
        {"nothing enforced", [] {}, false},
        {"a blocked domain", [&] { websiteEnforcement->setState({.blockedDomains = {"news.example"}}); }, true},
        {"a blocked app",
         [&] { appEnforcement->setState({.activeBlocklistIds = {"workday"}, .blockedApps = {app("steam", "Steam")}}); },
         true},
        {"a routine break running",
         [&] {
             ASSERT_TRUE(
                 routineBreakStore->takeBreak(*routineStore->snapshot, std::nullopt, platform::Instant(clock.now())));
         },
         true},
    };
    for (const auto& [name, arrange, blocking] : cases) {
        authStore->signOut();
        routineBreakStore->endBreak();
        websiteEnforcement->setState({});
        appEnforcement->setState({});
        quits = 0;
        showSettings();
        arrange();
        settle();
        EXPECT_EQ(helpOf("Sign out"), blocking ? "Sign out is unavailable while Tidewell is blocking." : "Sign out")
            << name;
        const std::string quitHelp =
            blocking ? "Quit is unavailable while Tidewell is blocking or managing a routine break." : "Quit Tidewell";
        EXPECT_EQ(helpOf(quitHelp), quitHelp) << name;
        EXPECT_EQ(drawnOpacity("Sign out"), blocking ? platform::ui::disabledControlOpacity : 1.0) << name;
        // Quitting always asks the quit guard, which answers a refusal with its alert.
        EXPECT_EQ(drawnOpacity(quitHelp), 1.0) << name;
        EXPECT_TRUE(host->pressKey({.key = "q", .ctrl = true})) << name << ": Ctrl-Q";
        EXPECT_EQ(quits, 1) << name;
        EXPECT_EQ(press("Sign out"), !blocking) << name;
        EXPECT_EQ(authStore->token() == nullptr, !blocking) << name;
        EXPECT_EQ(shows("Sign in with your existing Tidewell account."), !blocking) << name;
    }
}

TEST_F(SettingsTabTest, ASignOutPressedJustBeforeBlockingStartedDoesNothing) {
    showSettings();
    // The press as the page sent it, from the tree shown before blocking began.
    const auto signOut = button("Sign out")->as<kind::Button>()->action;
    websiteEnforcement->setState({.blockedDomains = {"news.example"}});
    signOut();
    settle();
    EXPECT_NE(authStore->token(), nullptr);
    EXPECT_TRUE(shows("Account"));
}

TEST(ShouldShowAdminPanel, OnlyLocalBuildsAndTheConfiguredDeveloperSeeThePanel) {
    const auto url = [](std::string_view text) { return platform::URL::fromString(text).value(); };
    const auto token = [](std::optional<std::string> email) {
        AuthToken signedIn("token");
        signedIn.userInfo.email = std::move(email);
        return signedIn;
    };
    const auto remote = url("https://tidewell.app/desktop-auth");
    const struct {
        std::string name;
        std::string build;
        platform::URL signIn;
        std::optional<std::string> developer;
        std::optional<AuthToken> token;
        bool shown;
    } cases[] = {
        {"local build, any account", " Local\n", remote, std::nullopt, token("ada@example.com"), true},
        {"loopback sign-in page, no token", "Production", url("http://localhost:8787/desktop-auth"), std::nullopt,
         std::nullopt, true},
        {"no developer configured", "Production", remote, std::nullopt, token("dev@tidewell.app"), false},
        {"no developer, an empty e-mail", "Production", remote, std::nullopt, token(""), false},
        {"the developer, in capitals with spaces", "Production", remote, std::string(developerEmail),
         token("  DEV@Tidewell.App \n"), true},
        {"another account", "Production", remote, std::string(developerEmail), token("ada@example.com"), false},
        {"a token without an e-mail", "Production", remote, std::string(developerEmail), token(std::nullopt), false},
        {"no token", "Production", remote, std::string(developerEmail), std::nullopt, false},
    };
    for (const auto& [name, build, signIn, developer, shownToken, shown] : cases) {
        const DebugPanelConfiguration configuration{.buildEnvironment = build,
                                                    .signInURL = signIn,
                                                    .deploymentURL = remote,
                                                    .developerAccountEmail = developer};
        EXPECT_EQ(shouldShowAdminPanel(shownToken ? &*shownToken : nullptr, configuration), shown) << name;
    }
}

TEST(DebugPanelConfiguration, TheDeveloperAccountIsReadFromTheInfoDictionaryAndBlankOrUnexpandedIsNone) {
    const platform::InMemoryProcessEnvironment environment;
    const struct {
        std::optional<platform::InfoValue> entry;
        std::optional<std::string> developer;
    } cases[] = {
        {std::nullopt, std::nullopt},         {std::string(""), std::nullopt},
        {std::string(" \n\t"), std::nullopt}, {std::string("$(TIDEWELL_DEVELOPER_ACCOUNT_EMAIL)"), std::nullopt},
        {std::int64_t{42}, std::nullopt},     {std::string(" Dev@Tidewell.App "), std::string(developerEmail)},
    };
    for (const auto& [entry, developer] : cases) {
        std::map<std::string, platform::InfoValue, std::less<>> entries;
        if (entry) entries.emplace(developerAccountEmailInfoKey, *entry);
        EXPECT_EQ(
            DebugPanelConfiguration::resolve(environment, platform::InfoDictionary(entries)).developerAccountEmail,
            developer);
    }
}

TEST_F(SettingsTabTest, WithTheDeveloperSettingEmptyOrMalformedNoAccountSeesThePanel) {
    const platform::InfoValue settings[] = {std::string(""), std::string("   "),
                                            std::string("$(TIDEWELL_DEVELOPER_ACCOUNT_EMAIL)"), std::int64_t{0}};
    for (const auto& setting : settings) {
        configure({{"TWDeveloperAccountEmail", setting}});
        for (const std::string email : {R"(,"email":"")", R"(,"email":"  ")", R"(,"email":"dev@tidewell.app")", ""}) {
            authStore->signOut();
            showSettings(tokenWith(email));
            EXPECT_EQ(adminPanel(), nullptr) << email;
            EXPECT_FALSE(shows("Admin panel")) << email;
        }
    }
}

TEST_F(SettingsTabTest, TheDeveloperSeesThePanelCollapsedAndItStaysAsLeftAcrossTabs) {
    configure({{"TWDeveloperAccountEmail", std::string(developerEmail)}});
    showSettings(tokenText("user_1", " Dev@Tidewell.app"));
    ASSERT_NE(adminPanel(), nullptr);
    EXPECT_TRUE(shows("Admin panel"));
    EXPECT_FALSE(shows("Diagnostics"));

    EXPECT_TRUE(host->toggle(*adminPanel()));
    settle();
    EXPECT_TRUE(shows("Diagnostics"));
    EXPECT_TRUE(shows("Shown only in local builds and to the configured developer account."));
    EXPECT_TRUE(press("Routines"));
    EXPECT_TRUE(press("Settings"));
    EXPECT_TRUE(shows("Diagnostics")) << "still open";

    EXPECT_TRUE(host->toggle(*adminPanel()));
    EXPECT_TRUE(press("Focus"));
    EXPECT_TRUE(press("Settings"));
    EXPECT_FALSE(shows("Diagnostics")) << "still closed";
}

TEST_F(SettingsTabTest, TheDiagnosticsShowTheConfigurationWithoutItsSecrets) {
    configure({{"TWBuildEnvironment", std::string(" local ")}});
    environment.set("TIDEWELL_MACOS_CONVEX_URL", "https://admin:hunter22@dev.convex.cloud/?token=secret-value");
    showSettings({.isAdminPanelExpanded = true});
    const auto texts = shownTexts();
    const auto after = [&](std::string_view label) {
        const auto found = std::ranges::find(texts, label);
        return found == texts.end() || found + 1 == texts.end() ? std::string() : *(found + 1);
    };
    EXPECT_EQ(after("Build"), "local");
    EXPECT_EQ(after("Auth URL"), "https://tidewell.app/desktop-auth");
    EXPECT_EQ(after("Convex URL"), "https://admin@dev.convex.cloud/?token=[redacted]");
    for (const auto& text : texts) {
        EXPECT_EQ(text.find("hunter22"), std::string::npos) << text;
        EXPECT_EQ(text.find("secret-value"), std::string::npos) << text;
    }
    EXPECT_EQ(after("User ID"), "user_1");
    EXPECT_TRUE(after("user_1").starts_with("Token expires ")) << "the expiry line follows the user's identifier";
}

TEST_F(SettingsTabTest, ATokenWithoutASubjectShowsNoUserIdButItsExpiry) {
    configure({{"TWBuildEnvironment", std::string("local")}});
    showSettings(tokenText(std::nullopt), {.isAdminPanelExpanded = true});
    EXPECT_FALSE(shows("User ID"));
    const auto texts = shownTexts();
    const auto note = std::ranges::find(texts, "Shows each state for 5 seconds, then returns to live Convex data.");
    ASSERT_NE(note, texts.end());
    ASSERT_NE(note + 1, texts.end());
    EXPECT_TRUE((note + 1)->starts_with("Token expires ")) << *(note + 1);
}

TEST(TokenExpiryDescription, IsTheAbbreviatedDateAndShortTimeOfTheLocaleInTheZone) {
    const auto zone = [](std::string_view name) -> const date::time_zone& {
        return *platform::TimeZoneProvider::zone(name);
    };
    // 2026-03-03 14:05:30 UTC.
    const platform::Instant expiry(std::chrono::seconds(1772546730));
    const struct {
        std::string locale;
        std::string zone;
        std::optional<platform::Instant> expiresAt;
        std::string line;
    } cases[] = {
        {"en_US.UTF-8", "America/New_York", expiry, "Token expires Mar 3, 2026, 9:05\u202fAM"},
        {"de_DE.UTF-8", "Europe/Berlin", expiry, "Token expires 03.03.2026, 15:05"},
        {"en_GB.UTF-8", "Asia/Kolkata", expiry, "Token expires 3 Mar 2026, 19:35"},
        {"C.UTF-8", "UTC", expiry, "Token expires Mar 3, 2026, 2:05\u202fPM"},
        {"en_US.UTF-8", "UTC", std::nullopt, "Token expiry unavailable"},
    };
    for (const auto& [locale, zoneName, expiresAt, line] : cases) {
        AuthToken token("token");
        token.expiresAt = expiresAt;
        EXPECT_EQ(tokenExpiryDescription(token, platform::LocalizedDateFormat(locale, zone(zoneName))), line)
            << locale << " " << zoneName;
    }
}

TEST_F(SettingsTabTest, ASecondMenuBarPreviewReplacesTheFirstForItsFullFiveSeconds) {
    configure({{"TWBuildEnvironment", std::string("local")}});
    focusSessionStore->state = FocusSessionStore::State::loaded(FocusSession{.id = "live"});
    showSettings({.isAdminPanelExpanded = true});
    EXPECT_TRUE(pressInAdminPanel("Focus"));
    EXPECT_EQ(focusSessionStore->session()->id, "preview_focus");
    clock.advance(3s);
    settle();
    EXPECT_TRUE(pressInAdminPanel("Break"));
    EXPECT_EQ(focusSessionStore->session()->id, "preview_break");
    clock.advance(4999ms);
    settle();
    EXPECT_EQ(focusSessionStore->session()->id, "preview_break") << "five seconds from the second press";
    clock.advance(1ms);
    settle();
    EXPECT_EQ(focusSessionStore->session()->id, "live");
}

TEST_F(SettingsTabTest, ThePanelsButtonsSetThePopoversPreviews) {
    configure({{"TWBuildEnvironment", std::string("local")}});
    int takeoverPreviews = 0;
    auto view = contentView({.isAdminPanelExpanded = true, .selectedTab = PopoverTab::settings});
    view.inputs.requestBreakTakeoverPreview = [&] { ++takeoverPreviews; };
    signIn();
    loadAccount({{.id = "workday", .name = "Workday"}}, {routineOver("workday")});
    ASSERT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
    show(view);

    EXPECT_TRUE(press("Run the five-second fade and ten-second break countdown on each display"));
    EXPECT_EQ(takeoverPreviews, 1);
    EXPECT_TRUE(press("Preview Tidewell macOS UI components"));
    EXPECT_FALSE(press("Desktop app setup")) << "the component board's sheet is on top";
    EXPECT_TRUE(press("Done"));
    EXPECT_TRUE(press("Desktop app setup"));
    EXPECT_FALSE(shows("Diagnostics")) << "the preview replaces the tabs";
}

}  // namespace
}  // namespace tidewell::app
