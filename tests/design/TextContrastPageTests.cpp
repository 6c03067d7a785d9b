#include "support/TemporaryFolder.h"
#include "support/browser/ChromiumRequirement.h"
#include "support/browser/HeadlessChromium.h"
#include "support/browser/TextContrast.h"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <fstream>
#include <set>
#include <string>

namespace tidewell {
namespace {

// Each text names whether the check must report it. The page's own layers are
// drawn the way the page writer draws a background: a sibling laid behind the content.
constexpr const char* fixture = R"html(<!doctype html>
<html><head><meta charset="utf-8"><style>
body{margin:0;background:#fff;font:16px sans-serif}
.stack{position:relative;isolation:isolate}.stack>.behind{position:absolute;inset:0;background:#000}
.stack>.content{position:relative;color:#fff}
.dot{display:block;width:7px;height:7px;border-radius:50%}
</style></head><body>
<p style="color:#767676">Grey on white reads</p>
<p style="color:#999">Pale grey on white is short</p>
<p style="color:#fff;background:linear-gradient(#000,#ccc)">White over a gradient is short at its pale stop</p>
<div class="stack"><div class="behind"></div><p class="content">White over a layer drawn behind it reads</p></div>
<div style="opacity:.3"><p style="color:#000">Black dimmed as a group is short</p></div>
<button disabled style="color:#ccc;background:#fff">Inactive</button>
<button disabled style="color:#ccc;background:#fff"><progress></progress>Busy and short</button>
<p aria-hidden="true" style="color:#ddd">•</p>
<p aria-hidden="true" style="color:#ddd">12:00 hidden but short</p>
<p style="color:#949494;font-size:24px">Large pale grey reads</p>
<p style="color:#949494">Small pale grey is short</p>
<p style="color:#000;display:none">Not drawn</p>
<div style="opacity:0"><p style="color:#fff">Faded out</p></div>
<div style="height:0;overflow:hidden"><p style="color:#fff">Clipped to nothing</p></div>
<div title="Green on green is lost" style="background:#00673f"><i class="dot" style="background:#00673f"></i></div>
<div title="Green on a paler green is short" style="background:#00673f"><div style="background:rgba(255,255,255,.16)">
<i class="dot" style="background:#00673f"></i></div></div>
<div title="White on green stands out" style="background:#00673f"><i class="dot" style="background:#fff"></i></div>
<div title="Green on a layer of white stands out" class="stack"><div class="behind" style="background:#fff"></div>
<i class="dot content" style="background:#00673f"></i></div>
</body></html>)html";

TEST(TextContrastPageTest, ReportsExactlyTheTextsAndIndicatorsUnderTheirThreshold) {
    if (const auto missing = testing::chromiumMissing()) GTEST_SKIP() << *missing;
    const testing::TemporaryFolder folder;
    std::ofstream(folder / "contrast.html") << fixture;
    boost::asio::io_context io;
    testing::HeadlessChromium browser(io);
    std::set<std::string> reported;
    boost::asio::co_spawn(
        io,
        [&]() -> boost::asio::awaitable<void> {
            testing::BrowserTab tab = co_await browser.open("file://" + (folder / "contrast.html").string());
            co_await tab.waitFor("document.body.innerText.includes('Grey on white reads')");
            for (const std::string& line : co_await testing::textsBelowContrast(tab)) {
                reported.insert(line.substr(1, line.find('"', 1) - 1));
                if (line.find("White over a gradient") != std::string::npos) {
                    EXPECT_NE(line.find("gradient stops"), std::string::npos) << line;
                }
            }
            for (const std::string& line : co_await testing::indicatorsBelowContrast(tab, ".dot"))
                reported.insert(line.substr(1, line.find('"', 1) - 1));
        },
        [](std::exception_ptr failure) {
            if (failure) std::rethrow_exception(failure);
        });
    io.run();
    EXPECT_EQ(reported, (std::set<std::string>{
                            "Pale grey on white is short", "White over a gradient is short at its pale stop",
                            "Black dimmed as a group is short", "Busy and short", "12:00 hidden but short",
                            "Small pale grey is short", "Green on green is lost", "Green on a paler green is short"}));
}

}  // namespace
}  // namespace tidewell
