/*
 * Checks how Tidewell text styles map to display names, descriptions and fonts, and how the font
 * helpers pick a face from a weight and a size from a platform text style. It also checks
 * registration of font files from a resource directory. The registration tests give each test its
 * own temporary folder, which is cleared before and after the test. TidewellFontRegistration
 * writes into a FontRegistry that the tests then query.
 */
#include "design/TidewellFonts.h"
#include "design/TidewellTextStyle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tidewell {
namespace {

using platform::ui::Font;
using platform::ui::FontDesign;
using platform::ui::FontRegistry;
using platform::ui::FontWeight;
using platform::ui::TextStyle;

// The cases are listed in the same order as allTidewellTextStyles, because the loop compares them
// by index.
TEST(TidewellTextStyleTest, EachStyleUsesTheFaceSizeAndScalingItsDescriptionNames) {
    struct Case {
        TidewellTextStyle style;
        std::string displayName;
        std::string description;
        Font font;
    };
    const Case cases[] = {
        {TidewellTextStyle::appTitle, "App title", "Lato-Bold 20 semibold",
         Font::custom("Lato-Bold", 20, TextStyle::title)},
        {TidewellTextStyle::breakTakeoverTitle, "Break takeover title", "Lato-Bold 48 semibold",
         Font::custom("Lato-Bold", 48, TextStyle::title)},
        {TidewellTextStyle::sectionTitle, "Section title", "Lato-Bold 22 semibold",
         Font::custom("Lato-Bold", 22, TextStyle::title)},
        {TidewellTextStyle::cardTitle, "Card title", "Merriweather-Bold 17 semibold",
         Font::custom("Merriweather-Bold", 17, TextStyle::headline, FontDesign::serif)},
        {TidewellTextStyle::rowTitle, "Row title", "Merriweather-Bold 17 semibold",
         Font::custom("Merriweather-Bold", 17, TextStyle::headline, FontDesign::serif)},
        {TidewellTextStyle::body, "Body", "Merriweather-Regular 17 regular",
         Font::custom("Merriweather-Regular", 17, TextStyle::body, FontDesign::serif)},
        {TidewellTextStyle::caption, "Caption", "Merriweather-Regular 15 regular",
         Font::custom("Merriweather-Regular", 15, TextStyle::subheadline, FontDesign::serif)},
        {TidewellTextStyle::meta, "Meta", "RobotoMono-Regular 11 regular",
         Font::custom("RobotoMono-Regular", 11, TextStyle::caption2, FontDesign::monospaced)},
        {TidewellTextStyle::tab, "Tab", "Lato-Bold 15 semibold", Font::custom("Lato-Bold", 15, TextStyle::title)},
        {TidewellTextStyle::button, "Button", "Lato-Bold 15 semibold", Font::custom("Lato-Bold", 15, TextStyle::title)},
        {TidewellTextStyle::timer, "Timer", "RobotoMono-Bold 42 bold",
         Font::custom("RobotoMono-Bold", 42, TextStyle::largeTitle, FontDesign::monospaced)},
    };
    // ASSERT stops the test before indexing if the counts differ, so a new style needs a matching
    // row here.
    ASSERT_EQ(std::size(cases), allTidewellTextStyles.size());
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const auto& testCase = cases[index];
        EXPECT_EQ(allTidewellTextStyles[index], testCase.style);
        EXPECT_EQ(displayName(testCase.style), testCase.displayName);
        EXPECT_EQ(fontDescription(testCase.style), testCase.description);
        EXPECT_EQ(font(testCase.style), testCase.font) << testCase.displayName;
        // The description names exactly the face and the size the font uses.
        std::istringstream words{std::string(fontDescription(testCase.style))};
        std::string face;
        double size = 0;
        words >> face >> size;
        EXPECT_EQ(face, font(testCase.style).faceName);
        EXPECT_EQ(size, font(testCase.style).size);
    }
}

// The helpers map weights to faces as these rows show. tidewellHeading gives Lato-Bold for
// semibold and light and Lato-Regular for regular. tidewellSerif gives Merriweather-Bold for
// medium and semibold and takes its size from the style, so title2 gives 22 and caption2 gives 11.
// tidewellMono gives SemiBold for semibold and medium, Bold for light, and Regular for regular.
// tidewellMonoSized keeps the given size and scales relative to largeTitle.
TEST(TidewellFontTest, FunctionsPickTheFaceByWeightAndTheSizeByPlatformStyle) {
    struct Case {
        Font font;
        std::string face;
        double size;
        TextStyle relativeTo;
    };
    const Case cases[] = {
        {tidewellHeading(26, FontWeight::semibold), "Lato-Bold", 26, TextStyle::title},
        {tidewellHeading(23, FontWeight::regular), "Lato-Regular", 23, TextStyle::title},
        {tidewellHeading(20, FontWeight::light), "Lato-Bold", 20, TextStyle::title},
        {tidewellSerif(TextStyle::title2, FontWeight::regular), "Merriweather-Regular", 22, TextStyle::title2},
        {tidewellSerif(TextStyle::caption2, FontWeight::medium), "Merriweather-Bold", 11, TextStyle::caption2},
        {tidewellSerif(TextStyle::subheadline, FontWeight::semibold), "Merriweather-Bold", 15, TextStyle::subheadline},
        {tidewellMono(TextStyle::caption2, FontWeight::semibold), "RobotoMono-SemiBold", 11, TextStyle::caption2},
        {tidewellMono(TextStyle::body, FontWeight::medium), "RobotoMono-SemiBold", 17, TextStyle::body},
        {tidewellMono(TextStyle::footnote, FontWeight::light), "RobotoMono-Bold", 13, TextStyle::footnote},
        {tidewellMono(TextStyle::callout, FontWeight::regular), "RobotoMono-Regular", 16, TextStyle::callout},
        {tidewellMonoSized(20, FontWeight::semibold), "RobotoMono-SemiBold", 20, TextStyle::largeTitle},
        {tidewellMonoSized(24, FontWeight::black), "RobotoMono-Bold", 24, TextStyle::largeTitle},
    };
    for (const auto& testCase : cases) {
        // Each face falls back to the generic family of its design while its file loads.
        const FontDesign design = testCase.face.starts_with("RobotoMono")     ? FontDesign::monospaced
                                  : testCase.face.starts_with("Merriweather") ? FontDesign::serif
                                                                              : FontDesign::standard;
        EXPECT_EQ(testCase.font.design, design) << testCase.face;
        EXPECT_EQ(testCase.font.faceName, testCase.face);
        EXPECT_EQ(testCase.font.size, testCase.size) << testCase.face;
        EXPECT_EQ(testCase.font.relativeTo, testCase.relativeTo) << testCase.face;
    }
}

// Each test gets a resource root with an empty Fonts folder inside it, plus a fresh FontRegistry.
class TidewellFontRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name includes the test name, so two tests never share or clear each
        // other's files.
        resources = std::filesystem::temp_directory_path() /
                    ("tidewell-fonts-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removes anything left from an earlier run before the Fonts folder is recreated.
        std::filesystem::remove_all(resources);
        std::filesystem::create_directories(resources / "Fonts");
    }
    void TearDown() override { std::filesystem::remove_all(resources); }

    // Writes a small non-empty file at the given path.
    void place(const std::filesystem::path& file) { std::ofstream(file) << "font"; }

    std::filesystem::path resources;
    FontRegistry registry;
};

// Every face except RobotoMono-SemiBold is placed in Fonts. Lato-Bold is also placed at the root,
// and Merriweather-Bold exists only at the root. The expected results are: Lato-Bold resolves to
// its Fonts copy, Merriweather-Bold is still found at the root, and the missing face stays
// unregistered. Lato-Bold is counted once in the six faces.
TEST_F(TidewellFontRegistrationTest, RegistersWhatItFindsPreferringTheFontsFolderAndSkipsTheRest) {
    for (const auto face : tidewellFontFaces)
        if (face != "RobotoMono-SemiBold") place(resources / "Fonts" / (std::string(face) + ".ttf"));
    place(resources / "Lato-Bold.ttf");
    std::filesystem::remove(resources / "Fonts" / "Merriweather-Bold.ttf");
    place(resources / "Merriweather-Bold.ttf");

    TidewellFontRegistration registration(resources, registry);
    registration.registerFonts();

    EXPECT_EQ(registry.faces().size(), 6U);
    EXPECT_EQ(registry.fileOf("Lato-Bold"), resources / "Fonts" / "Lato-Bold.ttf");
    EXPECT_EQ(registry.fileOf("Merriweather-Bold"), resources / "Merriweather-Bold.ttf");
    EXPECT_EQ(registry.fileOf("RobotoMono-SemiBold"), std::nullopt);
}

// registerFonts does its work only on its first call. A file added after an empty first pass stays
// unregistered on the second call.
TEST_F(TidewellFontRegistrationTest, ASecondCallRegistersNothingEvenWhenTheFirstFoundNoFile) {
    TidewellFontRegistration registration(resources, registry);
    registration.registerFonts();
    EXPECT_TRUE(registry.faces().empty());

    place(resources / "Fonts" / "Lato-Regular.ttf");
    registration.registerFonts();
    EXPECT_TRUE(registry.faces().empty());
}

}  // namespace
}  // namespace tidewell
