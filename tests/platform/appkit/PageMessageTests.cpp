/*
 * Checks decodePageMessage, which turns JSON text sent by a page into a PageMessage: a page state,
 * an interaction on a node, a key press, or a list's viewport. Each interaction, key and viewport
 * carries the body version the page saw; interactions and keys may add a batch number and
 * interactions an edit number. Refusals come back as an error value that the tests read rather
 * than as an exception, and bounds on lengths and numbers are part of what is checked.
 * encodePageBody is checked for the JSON it writes the other way.
 */
#include "platform/appkit/PageMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

TEST(PageMessageTest, DecodesWhatThePageSends) {
    // Both toggle and expand decode to SetOn with the given value. Edit is an interaction's fourth
    // field and batch its fifth, so a batch with no edit leaves edit at 0; a key's batch is its
    // third field, and a key given only its name has all four modifiers false. A viewport may name
    // a focused row, and zeros for top, height and row height are accepted.
    const std::vector<std::pair<std::string, PageMessage>> cases{
        {R"({"type":"state","visible":false,"dark":true,"reduceMotion":false})", PageState{false, true, false}},
        {R"({"type":"state","visible":true,"dark":false,"reduceMotion":true})", PageState{true, false, true}},
        {R"({"type":"interaction","node":"root/1","version":4,"action":"press"})",
         PageInteraction{"root/1", 4, ui::interaction::Press{}}},
        {R"({"type":"interaction","node":"root/2","version":4,"action":"toggle","value":false})",
         PageInteraction{"root/2", 4, ui::interaction::SetOn{false}}},
        {R"({"type":"interaction","node":"root/3","version":1,"action":"type","value":"example.com"})",
         PageInteraction{"root/3", 1, ui::interaction::Type{"example.com"}}},
        {R"({"type":"interaction","node":"root/3","version":1,"action":"type","value":"e","edit":1765766400001})",
         PageInteraction{"root/3", 1, ui::interaction::Type{"e"}, 1765766400001}},
        {R"({"type":"interaction","node":"root/3","version":2,"action":"submit","edit":9})",
         PageInteraction{"root/3", 2, ui::interaction::Submit{}, 9}},
        {R"({"type":"interaction","node":"root/4","version":1,"action":"select","value":2})",
         PageInteraction{"root/4", 1, ui::interaction::Select{2}}},
        {R"({"type":"interaction","node":"root/5","version":3,"action":"expand","value":true})",
         PageInteraction{"root/5", 3, ui::interaction::SetOn{true}}},
        {R"({"type":"interaction","node":"root/6","version":3,"action":"pressDown"})",
         PageInteraction{"root/6", 3, ui::interaction::PressDown{}}},
        {R"({"type":"interaction","node":"root/6","version":3,"action":"release"})",
         PageInteraction{"root/6", 3, ui::interaction::Release{}}},
        {R"({"type":"interaction","node":"root/7","version":3,"action":"increment"})",
         PageInteraction{"root/7", 3, ui::interaction::Increment{}}},
        {R"({"type":"interaction","node":"root/7","version":3,"action":"decrement"})",
         PageInteraction{"root/7", 3, ui::interaction::Decrement{}}},
        {R"({"type":"key","key":"Enter","ctrl":true,"shift":false,"alt":false,"meta":false,"version":4})",
         PageKey{{"Enter", true, false, false, false}, 4}},
        {R"({"type":"key","key":"Escape","ctrl":false,"shift":false,"alt":false,"meta":false,"version":4,"batch":7})",
         PageKey{{"Escape"}, 4, 7}},
        {R"({"type":"interaction","node":"root/1","version":4,"action":"press","batch":7})",
         PageInteraction{"root/1", 4, ui::interaction::Press{}, 0, 7}},
        {R"({"type":"list","list":"root.2","top":1250.5,"height":600,"rowHeight":62,"version":4})",
         PageListViewport{"root.2", {.top = 1250.5, .height = 600, .rowHeight = 62, .focusedRow = {}}, 4}},
        {R"({"type":"list","list":"root.2","top":0,"height":0,"rowHeight":0,"focused":17,"version":5})",
         PageListViewport{"root.2", {.top = 0, .height = 0, .rowHeight = 0, .focusedRow = 17}, 5}},
    };
    for (const auto& [text, expected] : cases) {
        const auto decoded = decodePageMessage(text);
        // decoded.error() is read only when decoding failed, to show why.
        ASSERT_TRUE(decoded.has_value()) << text << ": " << decoded.error();
        EXPECT_EQ(*decoded, expected) << text;
    }
}

TEST(PageMessageTest, RefusesWhatIsMalformedOrOutOfBounds) {
    // Refusals cover a missing or unknown type, fields of the wrong JSON type or missing
    // (reduceMotion, version, a key's modifiers, a list's name or top), an empty node, an unknown
    // action, a value absent where the action needs one or present, even as null, where it takes
    // none, an edit on a press or given as null, and a batch of 0 or given as a string.
    const std::vector<std::string> refused{
        "",
        "not json",
        "[1,2]",
        R"({"visible":true,"dark":false})",
        R"({"type":"reboot"})",
        R"({"type":"state","visible":"yes","dark":false,"reduceMotion":false})",
        R"({"type":"state","visible":true,"dark":false})",
        R"({"type":"interaction","node":"root/1","action":"press"})",
        R"({"type":"interaction","node":"root/1","version":-1,"action":"press"})",
        R"({"type":"interaction","node":"","version":1,"action":"press"})",
        R"({"type":"interaction","node":"root/1","version":1,"action":"explode"})",
        R"({"type":"interaction","node":"root/1","version":1,"action":"toggle"})",
        R"({"type":"interaction","node":"root/1","version":1,"action":"press","value":true})",
        R"({"type":"interaction","node":"root/1","version":1,"action":"press","value":null})",
        R"({"type":"interaction","node":"root/1","version":1,"action":"type","value":"a","edit":null})",
        R"({"type":"interaction","node":"root/1","version":1.5,"action":"press"})",
        R"({"type":"interaction","node":"root/1","version":1,"action":"press","edit":3})",
        R"({"type":"interaction","node":"root/1","version":1,"action":"type","value":"a","edit":-3})",
        R"({"type":"interaction","node":"root/1","version":1,"action":"select","value":-3})",
        R"({"type":"interaction","node":"root/1","version":1,"action":"select","value":4294967296})",
        R"({"type":"interaction","node":")" + std::string(2000, 'x') + R"(","version":1,"action":"press"})",
        R"({"type":"interaction","node":"root/1","version":1,"action":"type","value":")" + std::string(20000, 'a') +
            R"("})",
        R"({"type":"key","key":"q","ctrl":true})",
        R"({"type":"key","key":"q","ctrl":true,"shift":false,"alt":false,"meta":false})",
        R"({"type":"key","key":"q","ctrl":true,"shift":false,"alt":false,"meta":false,"version":1,"batch":0})",
        R"({"type":"interaction","node":"root/1","version":1,"action":"press","batch":"7"})",
        R"({"type":"list","top":0,"height":600,"rowHeight":60,"version":1})",
        R"({"type":"list","list":"root.2","height":600,"rowHeight":60,"version":1})",
        R"({"type":"list","list":"root.2","top":-1,"height":600,"rowHeight":60,"version":1})",
        R"({"type":"list","list":"root.2","top":1e300,"height":600,"rowHeight":60,"version":1})",
        R"({"type":"list","list":"root.2","top":0,"height":"600","rowHeight":60,"version":1})",
        R"({"type":"list","list":"root.2","top":0,"height":600,"rowHeight":60,"focused":-1,"version":1})",
        R"({"type":"list","list":"root.2","top":0,"height":600,"rowHeight":60,"focused":1.5,"version":1})",
        R"({"type":"list","list":"root.2","top":0,"height":600,"rowHeight":60,"focused":null,"version":1})",
        R"({"type":"list","list":"root.2","top":0,"height":600,"rowHeight":60})",
    };
    // Bounds are refused too: negative or fractional versions, edits, indices and focused rows, a
    // select index of 2^32, a top of -1 or 1e300, a 2000-character node and a 20000-character
    // value. Failure output is cut to 120 characters because of those long cases.
    for (const auto& text : refused) EXPECT_FALSE(decodePageMessage(text).has_value()) << text.substr(0, 120);
}

TEST(PageMessageTest, ABodyCarriesItsVersionHtmlAndAppearance) {
    // The HTML holds quotes, and parsing the output back shows the encoder escaped them into a
    // valid JSON string; with no edit given, the body has no edit field.
    const auto body = nlohmann::json::parse(encodePageBody(7, "<main>\"5\" minutes</main>", true));
    EXPECT_EQ(body, (nlohmann::json{
                        {"type", "body"}, {"version", 7}, {"html", "<main>\"5\" minutes</main>"}, {"dark", true}}));
    // The latest edit the body reflects, once the page has sent any.
    EXPECT_EQ(nlohmann::json::parse(encodePageBody(8, "<main></main>", false, {}, 12)).at("edit"), 12);
}

}  // namespace
}  // namespace tidewell::platform
