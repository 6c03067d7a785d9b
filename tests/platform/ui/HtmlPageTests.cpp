/*
 * Checks the HTML that HtmlPage renders from a ViewHost's node tree. The tests require that every
 * text taken from data is escaped, that interactive nodes carry their paths, and that
 * accessibility traits map to ARIA roles, names and states. They also check that dynamic colours
 * resolve for the host's colour scheme and that a registered font is embedded or linked only when
 * the page uses it. Most tests build a view, let the fixture's page helper put it in a host and
 * render it, then search the returned string for attribute text that must or must not appear.
 * Smaller tests call the free helpers directly: escapeHtml, cssNumber and the symbol image
 * functions.
 */
#include "platform/async/MainActor.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlElement.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/SymbolImage.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

namespace tidewell::platform::ui {
namespace {

// Fixture that owns the main actor and the manual clock, fixed at the clock's zero time point, on
// which every host in these tests is created.
class HtmlPageTest : public ::testing::Test {
protected:
    // Builds a host for the view and sets the scheme before rendering, so dynamic colours and the
    // page's declared scheme follow it. It returns the whole page; the host is dropped on return,
    // so only the string outlives the call. fonts stays null unless a test wants faces embedded.
    std::string page(View root, ColorScheme scheme = ColorScheme::light, const FontRegistry* fonts = nullptr) {
        const auto host = ViewHost::create(std::move(root), mainActor, clock);
        host->setColorScheme(scheme);
        return HtmlPage::render(host->tree(), {.title = "Test page", .fonts = fonts});
    }

    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{}};
};

TEST_F(HtmlPageTest, EscapesEveryTextFromDataInContentAndAttributes) {
    // Holds every character escapeHtml rewrites: both angle brackets, double and single quotes,
    // and the ampersand.
    const std::string hostile = R"(<script>alert("x")</script> & 'quoted')";
    // The same string goes into body text, a button's title, tooltip and label, a text field's
    // title and bound value, and the stack's identifier, so it reaches both element content and
    // attribute values.
    const auto html = page(VStack({Text(hostile), Button(hostile, [] {}).help(hostile).accessibilityLabel(hostile),
                                   TextField(hostile, Binding<std::string>::constant(hostile))})
                               .identifier(hostile));

    // No raw tag may survive anywhere, and the quoted x must never appear unescaped, since a bare
    // double quote would end an attribute value.
    EXPECT_EQ(html.find("<script>alert"), std::string::npos);
    EXPECT_EQ(html.find(R"("x")"), std::string::npos);
    // One escaped copy shows the whole mapping: < to &lt;, > to &gt;, double quote to &quot;, & to
    // &amp; and single quote to &#39;.
    EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;quoted&#39;"), std::string::npos);
    EXPECT_EQ(escapeHtml(R"(<a href="x">'&'</a>)"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(HtmlTextTest, EscapesMarkupAndWritesNumbersAsCssDoes) {
    EXPECT_EQ(escapeHtml("plain text"), "plain text");
    EXPECT_EQ(escapeHtml(R"(a<b & "c" 'd'>)"), "a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;");
    // Each pair is a value and the text cssNumber must write for it. Whole numbers have no decimal
    // point, 1/3 is cut to 0.333, and -0.0001 becomes a plain 0 with no minus sign. 0.9996 rounds
    // up to 1, 1234.5678 is written 1234.57, and two million switches to exponent form.
    const std::pair<double, std::string> numbers[] = {
        {12, "12"},     {-8, "-8"},    {0.25, "0.25"},         {1.0 / 3, "0.333"},
        {-0.0001, "0"}, {0.9996, "1"}, {1234.5678, "1234.57"}, {2e6, "2e+06"},
    };
    // The value is streamed on failure so the failing pair is named.
    for (const auto& [value, text] : numbers) EXPECT_EQ(cssNumber(value), text) << value;
}

TEST_F(HtmlPageTest, GivesEveryInteractiveNodeItsStableIdentityAndMapsAccessibilityToAria) {
    const auto root = VStack(
        {Button("Save", [] {}).identifier("save").accessibilityLabel("Save routine"),
         Button("Start focus", [] {}).accessibilityLabel("Start 25 min focus, 5 min break"),
         Button("Quit", [] {}).disabled(true).help("Quit is unavailable").padding(4).keyboardShortcut({"q", true}),
         Toggle(Text("Enabled"), Binding<bool>::constant(true)),
         HStack({Button("Focus", [] {}).accessibilityAddTraits({AccessibilityTrait::isSelected}),
                 Button("Routines", [] {})})
             .accessibilityAddTraits({AccessibilityTrait::isTabBar})});
    // Renders from the host's tree rather than through the helper, because the same tree is
    // searched for interactive nodes below.
    const auto host = ViewHost::create(root, mainActor, clock);
    const Node& tree = host->tree();
    const std::string html = HtmlPage::render(tree, {});

    // Every node that reports itself interactive must appear with data-node set to its escaped
    // path, the identity the test name calls stable.
    for (const auto* node : tree.findAll([](const Node& candidate) { return candidate.isInteractive(); }))
        EXPECT_NE(html.find(R"(data-node=")" + escapeHtml(node->path) + R"(")"), std::string::npos) << node->path;
    EXPECT_NE(html.find(R"(id="save")"), std::string::npos);
    EXPECT_NE(html.find(R"(aria-label="Save routine")"), std::string::npos);
    // A label without the words the button shows would hide them from speech input: it describes the button.
    EXPECT_EQ(html.find(R"(aria-label="Start 25 min focus, 5 min break")"), std::string::npos);
    // The Start focus label lacks the shown words, so it becomes aria-description and the visible
    // text stays the name. Save routine contains Save and is kept as aria-label above.
    EXPECT_NE(html.find(R"(aria-description="Start 25 min focus, 5 min break")"), std::string::npos);
    // A disabled button is marked, not taken out of the keyboard's reach.
    EXPECT_EQ(html.find(R"(disabled="disabled")"), std::string::npos);
    // aria-disabled marks the Quit button, and with no disabled attribute it stays focusable.
    EXPECT_NE(html.find(R"(aria-disabled="true")"), std::string::npos);
    EXPECT_NE(html.find(R"(title="Quit is unavailable")"), std::string::npos);
    // Command is held as Ctrl on Linux; Meta is the desktop's Super key.
    // The button says its shortcut itself, not a frame around it.
    const auto shortcut = html.find(R"(aria-keyshortcuts="Control+q")");
    // Asserting rather than expecting stops the test here, since the tag check below needs a found
    // position.
    ASSERT_NE(shortcut, std::string::npos);
    // rfind walks back from the attribute to the nearest '<', the start of the tag that holds it,
    // whose first seven characters must be <button. On failure forty characters of that tag are
    // printed.
    EXPECT_TRUE(html.substr(html.rfind('<', shortcut), 7) == "<button") << html.substr(html.rfind('<', shortcut), 40);
    EXPECT_NE(html.find(R"(role="switch")"), std::string::npos);
    EXPECT_NE(html.find(R"(checked="checked")"), std::string::npos);
    // A tab bar's buttons are tabs, and say which one is chosen.
    EXPECT_NE(html.find(R"(role="tablist")"), std::string::npos);
    // The Focus button carries isSelected, so it reads as the chosen tab and Routines as the
    // unchosen one.
    EXPECT_NE(html.find(R"(role="tab" aria-selected="true")"), std::string::npos);
    EXPECT_NE(html.find(R"(role="tab" aria-selected="false")"), std::string::npos);
}

TEST_F(HtmlPageTest, AHideFromOutsideWinsAndAHiddenButtonStillTakesThePointerOnly) {
    struct Case {
        const char* name;
        View view;
        std::vector<std::string> written;
        std::vector<std::string> absent;
    };
    // An outer accessibilityHidden(true) applied after the view's own false still hides it. A
    // hidden container of a button is also made inert, taking its control out of keyboard and
    // pointer reach. A hidden button on its own gets tabindex -1 but no inert, so a pointer can
    // still click it.
    const std::vector<Case> cases{
        {"an outer hide over the view's own \"not hidden\"",
         VStack({Text("Inside")}).accessibilityHidden(false).accessibilityHidden(true).identifier("panel"),
         {R"(aria-hidden="true")"},
         {}},
        {"a view that holds a control, hidden",
         VStack({Button("Start", [] {})}).accessibilityHidden(true),
         {R"(aria-hidden="true")", "inert"},
         {}},
        {"a button, hidden: a click-away cover",
         Button("Cover", [] {}).accessibilityHidden(true),
         {R"(aria-hidden="true")", R"(tabindex="-1")"},
         {"inert"}},
    };
    // Each case renders on its own and reports its name with any text that is missing or should
    // not be there.
    for (const Case& test : cases) {
        const std::string html = page(test.view);
        for (const std::string& text : test.written)
            EXPECT_NE(html.find(text), std::string::npos) << test.name << ": " << text;
        for (const std::string& text : test.absent)
            EXPECT_EQ(html.find(text), std::string::npos) << test.name << ": " << text;
    }
}

TEST_F(HtmlPageTest, AMenuHoldsMenuItemsItsButtonSaysWhetherItIsOpenAndATabBarIsOneTabStop) {
    // Builds a menu button above its menu; open adds isSelected to the button, which the page
    // reads as the menu being expanded.
    const auto menu = [](bool open) {
        return VStack({Button("Tidewell", [] {})
                           .accessibilityAddTraits(
                               open ? std::vector{AccessibilityTrait::opensMenu, AccessibilityTrait::isSelected}
                                    : std::vector{AccessibilityTrait::opensMenu}),
                       VStack({Button("Settings…", [] {}).accessibilityAddTraits({AccessibilityTrait::isMenuItem})})
                           .accessibilityAddTraits({AccessibilityTrait::isMenu})});
    };
    const std::string open = page(menu(true));
    EXPECT_NE(open.find(R"(aria-haspopup="menu" aria-expanded="true")"), std::string::npos);
    // isSelected on a menu button becomes aria-expanded, never aria-pressed.
    EXPECT_EQ(open.find(R"(aria-pressed=")"), std::string::npos) << "an open menu's button is expanded, not pressed";
    EXPECT_NE(open.find(R"(role="menu")"), std::string::npos);
    EXPECT_NE(open.find(R"(role="menuitem")"), std::string::npos);
    EXPECT_NE(page(menu(false)).find(R"(aria-haspopup="menu" aria-expanded="false")"), std::string::npos);

    // The chosen tab is the bar's one stop; the arrow keys reach the others.
    const std::string tabs =
        page(HStack({Button("Focus", [] {}).accessibilityAddTraits({AccessibilityTrait::isSelected}),
                     Button("Routines", [] {})})
                 .accessibilityAddTraits({AccessibilityTrait::isTabBar}));
    // The unchosen tab is taken out of the tab order with tabindex -1.
    EXPECT_NE(tabs.find(R"(role="tab" aria-selected="false" tabindex="-1")"), std::string::npos);
    // The chosen tab has no tabindex after aria-selected, leaving it the bar's one focus stop.
    EXPECT_EQ(tabs.find(R"(aria-selected="true" tabindex)"), std::string::npos);
}

TEST_F(HtmlPageTest, ResolvesDynamicColoursForTheAppearanceThePageIsRenderedIn) {
    // Picks white in dark mode and (0.2, 0.4, 0.6) otherwise. The page writes each channel times
    // 255, so light gives 51, 102, 153 and dark 255, 255, 255, with alpha left as 1.
    const Color ink = Color::dynamic("ink", [](ColorScheme scheme) {
        return scheme == ColorScheme::dark ? Rgba{1, 1, 1, 1} : Rgba{0.2, 0.4, 0.6, 1};
    });
    const auto root = Text("ink").foregroundColor(ink);
    const auto light = page(root, ColorScheme::light);
    const auto dark = page(root, ColorScheme::dark);

    EXPECT_NE(light.find("color:rgba(51,102,153,1)"), std::string::npos);
    // The page also declares the scheme it was rendered in.
    EXPECT_NE(light.find(R"(content="light")"), std::string::npos);
    EXPECT_NE(dark.find("color:rgba(255,255,255,1)"), std::string::npos);
    EXPECT_NE(dark.find(R"(content="dark")"), std::string::npos);
}

TEST_F(HtmlPageTest, EmbedsOnlyTheRegisteredFacesThePageUses) {
    // Writes two tiny font files to a temporary folder and registers both; only the face the text
    // uses may end up in the page.
    const auto folder = std::filesystem::temp_directory_path() / "tidewell-html-fonts";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Used-Face.ttf") << "abc";
    std::ofstream(folder / "Unused-Face.ttf") << "xyz";
    FontRegistry fonts;
    fonts.registerFontFile(folder / "Used-Face.ttf");
    fonts.registerFontFile(folder / "Unused-Face.ttf");

    const auto html = page(Text("hi").font(Font::custom("Used-Face", 12, TextStyle::body)), ColorScheme::light, &fonts);
    // Removed before the checks; the rendered string already holds everything they search.
    std::filesystem::remove_all(folder);

    // The used face is embedded as a data URL holding the file's bytes in base64.
    EXPECT_NE(html.find(R"(font-family:"Used-Face";src:url("data:font/ttf;base64,YWJj"))"), std::string::npos);
    // The unused face's name must not appear at all, not even in a rule.
    EXPECT_EQ(html.find("Unused-Face"), std::string::npos);
}

TEST_F(HtmlPageTest, GivesAServedPageItsPartsSeparatelyWithFontsLinkedInsteadOfEmbedded) {
    const auto folder = std::filesystem::temp_directory_path() / "tidewell-html-linked-fonts";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Used-Face.ttf") << "abc";
    FontRegistry fonts;
    fonts.registerFontFile(folder / "Used-Face.ttf");
    const auto host =
        ViewHost::create(VStack({Text("hi").font(Font::custom("Used-Face", 12, TextStyle::body)),
                                 Text("fallback").font(Font::custom("Unregistered", 12, TextStyle::body))}),
                         mainActor, clock);

    // body renders the tree with no style sheet and reports the face names the tree asks for,
    // registered or not.
    const PageBody body = HtmlPage::body(host->tree());
    const auto linked = [](std::string_view face) { return "/assets/fonts/" + std::string(face) + ".ttf"; };
    // fontFaceRules writes an @font-face rule for each used face that is registered, asking linked
    // for its URL; Unregistered yields no rule.
    const std::string faces = fontFaceRules(body.faces, fonts, linked);
    // A URL holding a quote and a closing style tag makes fontFaceRules drop the rule instead of
    // writing it, leaving an empty string.
    const std::string hostile = fontFaceRules(body.faces, fonts, [](std::string_view) { return R"(x")</style>)"; });
    std::filesystem::remove_all(folder);

    // Faces are collected in a sorted set, so Unregistered comes before Used-Face.
    EXPECT_EQ(body.faces, (std::set<std::string>{"Unregistered", "Used-Face"}));
    EXPECT_EQ(faces,
              "@font-face{font-family:\"Used-Face\";src:url(\"/assets/fonts/Used-Face.ttf\") "
              "format(\"truetype\")}\n");
    EXPECT_EQ(hostile, "");
    // The body starts with the window element, marked light because this host's scheme was never
    // changed.
    EXPECT_TRUE(body.html.starts_with(R"(<div class="tw-window" data-scheme="light")"));
    EXPECT_EQ(body.html.find("<style"), std::string::npos);
    // The shared style sheet holds no font rules, so a served page adds them itself from faces.
    EXPECT_EQ(HtmlPage::styleSheet().find("@font-face"), std::string::npos);
}

TEST_F(HtmlPageTest, EveryElementOfANodeCarriesItsPathAndEveryInteractiveOneItsStableId) {
    // An owning binding gives the toggle a value it can change, unlike the constant bindings used
    // elsewhere.
    auto isOn = Binding<bool>::owning(false);
    const auto host = ViewHost::create(VStack({Text("title").padding(4).background(Color::white()),
                                               Button("Save", [] {}), Toggle(Text("Enabled"), isOn)})
                                           .padding(8),
                                       mainActor, clock);
    const Node& tree = host->tree();
    const std::string html = HtmlPage::body(tree).html;

    // Every node, interactive or not, must have an element carrying data-path with its escaped
    // path; the interactive ones must also carry data-node.
    for (const auto* node : tree.findAll([](const Node&) { return true; }))
        EXPECT_NE(html.find(R"(data-path=")" + escapeHtml(node->path) + R"(")"), std::string::npos) << node->path;
    for (const auto* node : tree.findAll([](const Node& candidate) { return candidate.isInteractive(); }))
        EXPECT_NE(html.find(R"(data-node=")" + escapeHtml(node->path) + R"(")"), std::string::npos) << node->path;
    // The outermost element of the padded stack is the node's own.
    const std::string_view main = R"(<main class="tw-root">)";
    const auto root = html.find(main);
    ASSERT_NE(root, std::string::npos);
    // Takes the text from just after the main element up to the next '>': the opening tag of its
    // first child without its closing bracket.
    const std::string tag = html.substr(root + main.size(), html.find('>', root + main.size()) - root - main.size());
    EXPECT_TRUE(tag.starts_with(R"(<div class="tw-w")")) << tag;
    // Padding and the root path sit on one tag, so the padded stack got no separate wrapper
    // element.
    EXPECT_NE(tag.find("padding:8px 8px 8px 8px;"), std::string::npos) << tag;
    EXPECT_NE(tag.find(R"(data-path="root")"), std::string::npos) << tag;
}

TEST(SymbolImageTest, DrawsKnownSymbolsAndMarksUnknownOnesVisibly) {
    // Each listed name must have a drawing.
    for (const auto* name : {"checkmark.circle.fill", "exclamationmark.triangle.fill", "xmark", "chevron.left",
                             "square.grid.2x2", "info.circle", "slider.horizontal.3", "cup.and.saucer.fill"})
        EXPECT_TRUE(hasSymbolImage(name)) << name;
    EXPECT_FALSE(hasSymbolImage("no.such.symbol"));
    // An unknown name still gets an SVG, drawn with a dashed stroke so the gap shows on screen.
    EXPECT_NE(symbolImageSvg("no.such.symbol").find("stroke-dasharray"), std::string::npos);
    // Symbol drawings are hidden from assistive technology; the control around them carries the
    // name.
    EXPECT_NE(symbolImageSvg("xmark").find(R"(aria-hidden="true")"), std::string::npos);
}

// A screen reader says an icon-only button's name: words, never the symbol's own name.
TEST_F(HtmlPageTest, AnIconOnlyButtonIsNamedInWordsForEverySymbolOfTheSet) {
    // Two symbols may share words: slider.horizontal.3 and gearshape both read as Settings.
    const std::pair<std::string_view, std::string_view> named[] = {
        {"xmark", "Close"},       {"slider.horizontal.3", "Settings"},
        {"info.circle", "Info"},  {"plus", "Add"},
        {"minus", "Remove"},      {"pencil", "Edit"},
        {"chevron.left", "Back"}, {"gearshape", "Settings"}};
    for (const auto& [symbol, words] : named) EXPECT_EQ(symbolSpokenName(symbol), words) << symbol;
    // Unknown symbols fall back to the word Image.
    EXPECT_EQ(symbolSpokenName("no.such.symbol"), "Image");
    // For every symbol in the set, the spoken name must start with a capital, hold no dot and
    // differ from the symbol. An icon-only button showing that symbol must use the spoken name,
    // never the symbol, as aria-label.
    for (const std::string_view symbol : symbolNames()) {
        const std::string spoken(symbolSpokenName(symbol));
        // The char is cast to unsigned char because std::isupper is undefined for negative values
        // other than EOF, which non-ASCII bytes would give.
        EXPECT_TRUE(!spoken.empty() && std::isupper(static_cast<unsigned char>(spoken[0])) &&
                    spoken.find('.') == std::string::npos && spoken != symbol)
            << symbol << " is read as " << spoken;
        const auto html = page(Button(Image::system(std::string(symbol)), [] {}));
        EXPECT_NE(html.find(R"(aria-label=")" + spoken + R"(")"), std::string::npos) << symbol;
        EXPECT_EQ(html.find(R"(aria-label=")" + std::string(symbol) + R"(")"), std::string::npos) << symbol;
    }
    // A label the control is given names it instead.
    const auto labelled = page(Button(Image::system("xmark"), [] {}).accessibilityLabel("Close Tidewell"));
    EXPECT_NE(labelled.find(R"(aria-label="Close Tidewell")"), std::string::npos);
}

// Speech input names a button by the words it shows; a label holding them, in any
// letter case the text library folds alike, stays its name, and one without them describes it.
TEST_F(HtmlPageTest, ALabelHoldingTheShownWordsInAnyCaseStaysTheButtonsName) {
    // Each case pairs a button's shown words with its label and says whether the label stays
    // aria-label. Case folding follows the text library, so STRASSE matches Straße, and accented
    // and Greek capitals match their lowercase forms.
    const struct {
        std::string_view shown;
        std::string_view label;
        bool keptAsName;
    } cases[] = {
        {"überblick", "Überblick öffnen", true},    {"STRASSE", "Straße sperren", true},
        {"Ελλάδα", "ΕΛΛΆΔΑ ansehen", true},         {"save", "SAVE routine", true},
        {"Start focus", "Begin 25 minutes", false},
    };
    for (const auto& [shown, label, keptAsName] : cases) {
        const auto html = page(Button(std::string(shown), [] {}).accessibilityLabel(std::string(label)));
        // The label is escaped before searching, since the page writes attribute values escaped.
        const std::string escaped = escapeHtml(label);
        // Exactly one of aria-label and aria-description must hold the label.
        EXPECT_EQ(html.find(R"(aria-label=")" + escaped + R"(")") != std::string::npos, keptAsName) << label;
        EXPECT_EQ(html.find(R"(aria-description=")" + escaped + R"(")") != std::string::npos, !keptAsName) << label;
    }
}

// A control's name says what it does to what: a tooltip names a button that shows no words or fewer than it
// says, a symbol beside the name is not read as well, a stepper names the field it steps, a toggle button is
// read as pressed or not, and a progress bar reads whole percent.
TEST_F(HtmlPageTest, AControlIsNamedForWhatItActsOnAndStatesAreReadAsStates) {
    // The progress case passes 0.2 as held in a float, 0.20000000298023224. Of a total of 1 that
    // is 20 percent, written as value 20 of max 100, so the long fraction never reaches the page.
    const struct {
        std::string_view what;
        View view;
        std::vector<std::string_view> present;
        std::vector<std::string_view> absent;
    } cases[] = {
        {"symbol-only button with a tooltip",
         Button(Image::system("xmark"), [] {}).help("Remove example.com"),
         {R"(aria-label="Remove example.com")", R"(title="Remove example.com")", R"(aria-hidden="true")"},
         {R"(aria-label="Close")"}},
        {"tooltip that holds the shown words", Button("Add", [] {}).help("Add site"), {R"(aria-label="Add site")"}, {}},
        {"tooltip that leaves the shown words out",
         Button("Save", [] {}).help("Keeps your changes"),
         {R"(title="Keeps your changes")"},
         {R"(aria-label="Keeps your changes")"}},
        {"symbol beside the words",
         Button(Label("FAQ", "chevron.right"), [] {}),
         {R"(aria-hidden="true")"},
         {R"(role="img")"}},
        {"labelled stepper",
         Stepper(Text("4 days"), Binding<int>::constant(4), 1, 7).accessibilityLabel("Days per week"),
         {R"(aria-label="Decrease Days per week")", R"(aria-label="Increase Days per week")"},
         {R"(aria-label="Increment")"}},
        {"stepper named by its words",
         Stepper(Text("Hours"), Binding<int>::constant(2), 1, 7),
         {R"(aria-label="Increase Hours")"},
         {}},
        {"toggle not chosen",
         Button("Shopping", [] {}).accessibilityAddTraits({AccessibilityTrait::isToggle}),
         {R"(aria-pressed="false")"},
         {}},
        {"toggle chosen",
         Button("Shopping", [] {})
             .accessibilityAddTraits({AccessibilityTrait::isToggle, AccessibilityTrait::isSelected}),
         {R"(aria-pressed="true")"},
         {}},
        {"progress in whole percent",
         ProgressView(0.20000000298023224, 1),
         {R"(max="100")", R"(value="20")"},
         {R"(value="0.2)"}},
    };
    // Each view renders in its own host and page.
    for (const auto& [what, view, present, absent] : cases) {
        const auto html = page(view);
        for (const auto text : present) EXPECT_NE(html.find(text), std::string::npos) << what << ": " << text;
        for (const auto text : absent) EXPECT_EQ(html.find(text), std::string::npos) << what << ": " << text;
    }
}

// Outside a page nothing sets the current colour: the file names its own.
TEST(SymbolImageTest, StandaloneFilesCarryTheirColour) {
    // A standalone file writes the given colour into both stroke and fill in place of
    // currentColor.
    const std::string file = symbolImageFile("cup.and.saucer.fill", "#34c759");
    EXPECT_TRUE(file.starts_with(R"(<svg xmlns="http://www.w3.org/2000/svg")")) << file;
    EXPECT_EQ(file.find("currentColor"), std::string::npos) << file;
    EXPECT_NE(file.find(R"(stroke="#34c759")"), std::string::npos) << file;
    EXPECT_NE(file.find(R"(fill="#34c759")"), std::string::npos) << file;
}

}  // namespace
}  // namespace tidewell::platform::ui
