/*
 * Measures how an element is drawn by capturing a PNG of its box plus a 3 px margin and analysing
 * the pixels with scripts run in the same page. pictureOf settles the page, scrolls the element
 * into view and clips the screenshot to it. The JavaScript then decodes the base64 picture and
 * compares relative luminances, counting a pixel as ink when its contrast ratio against a
 * reference reaches 3:1. edgeInk and inkAgainstSurroundings take one picture each, inkChangedBy
 * takes two around a scripted change, and switchStateFault chains the last two into a verdict.
 */
#include "support/browser/PagePixels.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace tidewell::testing {

namespace {

namespace asio = boost::asio;
using nlohmann::json;

// Its text is spliced in place of each DECODER placeholder in the scripts below; it holds no such
// placeholder itself, so the replacement loop in inkChangedBy ends.
const std::string decoder = R"js(async (picture) => {
  const bytes = Uint8Array.from(atob(picture), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d');
  context.drawImage(bitmap, 0, 0);
  return context.getImageData(0, 0, bitmap.width, bitmap.height);
})js";

// Given the picture, 3 px wider than the element on every side, and what to measure: "edge" for the lines
// along its edge, against the colour the picture mostly shows, as a thickness in pixels; "whole" for the share
// of its pixels that read against the colour the margin mostly shows.
const std::string inkScript = R"js((async (picture, measure) => {
  const image = await (DECODER)(picture);
  const {width, height, data} = image;
  const margin = 3;
  const linear = (v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  const luminanceOf = (r, g, b) => 0.2126 * linear(r / 255) + 0.7152 * linear(g / 255) + 0.0722 * linear(b / 255);
  const luminance = (p) => luminanceOf(data[p * 4], data[p * 4 + 1], data[p * 4 + 2]);
  const inMargin = (x, y) => x < margin || y < margin || x >= width - margin || y >= height - margin;
  const counts = new Map();
  for (let p = 0; p < width * height; ++p) {
    if (measure === 'whole' && !inMargin(p % width, Math.floor(p / width))) continue;
    const key = data[p * 4] << 16 | data[p * 4 + 1] << 8 | data[p * 4 + 2];
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  const mode = [...counts].reduce((a, b) => (b[1] > a[1] ? b : a))[0];
  const ground = luminanceOf(mode >> 16 & 255, mode >> 8 & 255, mode & 255);
  // Lines along the edge run from 3 px outside it to 3 px inside; the corners, where a rounded frame turns, are left out.
  const depth = 2 * margin, corner = margin + Math.min(14, (width - 2 * margin) / 4, (height - 2 * margin) / 4);
  const counted = (x, y) => {
    if (measure === 'whole') return !inMargin(x, y);
    const nearEdge = x < depth || y < depth || x >= width - depth || y >= height - depth;
    const inCorner = (x < corner || x >= width - corner) && (y < corner || y >= height - corner);
    return nearEdge && !inCorner;
  };
  let ink = 0, all = 0;
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      if (!counted(x, y)) continue;
      ++all;
      const l = luminance(y * width + x);
      if (Math.max(l, ground) + 0.05 >= 3 * (Math.min(l, ground) + 0.05)) ++ink;
    }
  const share = all === 0 ? 0 : ink / all;
  return measure === 'whole' ? share : share * depth;
}))js";

// Given two pictures of one element, the share of their pixels that read by 3:1 or more against each other.
const std::string changedScript = R"js((async (first, second) => {
  const [a, b] = await Promise.all([(DECODER)(first), (DECODER)(second)]);
  if (a.width !== b.width || a.height !== b.height) return 1;
  const linear = (v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  const luminance = (d, p) =>
    0.2126 * linear(d[p * 4] / 255) + 0.7152 * linear(d[p * 4 + 1] / 255) + 0.0722 * linear(d[p * 4 + 2] / 255);
  let changed = 0;
  const all = a.width * a.height;
  for (let p = 0; p < all; ++p) {
    const x = luminance(a.data, p), y = luminance(b.data, p);
    if (Math.max(x, y) + 0.05 >= 3 * (Math.min(x, y) + 0.05)) ++changed;
  }
  return all === 0 ? 0 : changed / all;
}))js";

// The left and top are floored and the size ceiled, then widened by 3 px on each side to match the
// margin the scripts assume: a box at left 10.4, top 5, width 20.2, height 8 gives a clip at 7, 2
// of 27 by 14.
json screenshotOf(const json& box) {
    constexpr int margin = 3;
    const json clip{{"x", std::floor(box.at("left").get<double>()) - margin},
                    {"y", std::floor(box.at("top").get<double>()) - margin},
                    {"width", std::ceil(box.at("width").get<double>()) + 2 * margin},
                    {"height", std::ceil(box.at("height").get<double>()) + 2 * margin},
                    {"scale", 1}};
    return json{{"format", "png"}, {"clip", clip}};
}

// The picture and the measure go in as JSON string literals, which are valid JavaScript; 7 is the
// placeholder's length, and the ink script holds one placeholder, so a single replace is enough.
std::string inked(const std::string& picture, std::string_view measure) {
    std::string script = inkScript;
    script.replace(script.find("DECODER"), 7, decoder);
    return script + "(" + json(picture).dump() + ", " + json(measure).dump() + ")";
}

// The element's picture, with the margin round it, once settled and scrolled into view.
asio::awaitable<std::string> pictureOf(BrowserTab& tab, const std::string& element) {
    // Settling first keeps the box from moving between its measurement and the capture.
    co_await tab.waitUntilSettled();
    // The element script is passed into a function so it is evaluated once; after it is scrolled
    // to the centre, its box is turned from viewport into page coordinates by adding the scroll
    // offsets.
    const json box = co_await tab.evaluate(
        "(e => { if (!e) return null; e.scrollIntoView({block: 'center'}); const b = "
        "e.getBoundingClientRect(); return {left: b.left + scrollX, top: b.top + "
        "scrollY, width: b.width, height: b.height}; })(" +
        element + ")");
    // A script that yields no element fails the test here, naming the script.
    if (box.is_null()) throw std::runtime_error("nothing is " + element);
    const json shot = co_await tab.call("Page.captureScreenshot", screenshotOf(box));
    co_return shot.at("data").get<std::string>();
}

// Returns a thickness in pixels for "edge" and a share from 0 to 1 for "whole".
asio::awaitable<double> ink(BrowserTab& tab, const std::string& element, std::string_view measure) {
    const std::string picture = co_await pictureOf(tab, element);
    co_return (co_await tab.evaluate(inked(picture, measure))).get<double>();
}

}  // namespace

std::string_view pictureDecoder() {
    return decoder;
}

// For a 40 by 20 element the picture is 46 by 26, corners of 3 + min(14, 10, 5) = 8 px are
// skipped, and an edge band where half the counted pixels are ink gives 0.5 × 6 = 3 px.
asio::awaitable<double> edgeInk(BrowserTab& tab, std::string element) {
    co_return co_await ink(tab, element, "edge");
}

asio::awaitable<double> inkAgainstSurroundings(BrowserTab& tab, std::string element) {
    co_return co_await ink(tab, element, "whole");
}

// The change runs twice, before the second capture and after it, so a toggling change such as
// flipping checked leaves the element as it was. The comparison returns 1 when the pictures differ
// in size, so a change that resizes the element counts as wholly changed.
asio::awaitable<double> inkChangedBy(BrowserTab& tab, std::string element, std::string change) {
    const std::string changing = "(e => { " + change + "; })(" + element + ")";
    const std::string before = co_await pictureOf(tab, element);
    co_await tab.evaluate(changing);
    const std::string after = co_await pictureOf(tab, element);
    co_await tab.evaluate(changing);
    std::string script = changedScript;
    // Replaces both placeholders, searching from the start each time.
    for (std::size_t at = script.find("DECODER"); at != std::string::npos; at = script.find("DECODER"))
        script.replace(at, 7, decoder);
    co_return (co_await tab.evaluate(script + "(" + json(before).dump() + ", " + json(after).dump() + ")"))
        .get<double>();
}

asio::awaitable<std::optional<std::string>> switchStateFault(BrowserTab& tab, std::string element) {
    const double drawn = co_await inkAgainstSurroundings(tab, element);
    // The drawn check comes first, so a switch that barely shows is never flipped; a share of
    // 0.153 reads "only 15% of it is drawn".
    if (drawn < 0.2) co_return "only " + std::to_string(std::lround(drawn * 100)) + "% of it is drawn";
    const double turned = co_await inkChangedBy(tab, element, "e.checked = !e.checked");
    if (turned < 0.1)
        co_return "turned the other way, only " + std::to_string(std::lround(turned * 100)) + "% of it changes";
    co_return std::nullopt;
}

}  // namespace tidewell::testing
