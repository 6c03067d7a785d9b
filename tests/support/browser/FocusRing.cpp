/*
 * Checks whether a focused control shows a visible focus ring by comparing two screenshots of one
 * clip around it, one taken with focus and one after blur. shootFocusRing measures the focused
 * control's box, corner radii and ring inset in the page, captures both pictures and packs
 * everything into a FocusRingShot. focusRingFault later sends that shot back into the page inside
 * ringScript, with pictureDecoder's code put in place of DECODER, and compares the pictures pixel
 * by pixel. The result is nothing when every side passes, or text naming each side that falls
 * short.
 */
#include "support/browser/FocusRing.h"

#include "support/browser/PagePixels.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tidewell::testing {

namespace {

namespace asio = boost::asio;
using nlohmann::json;

// Room round the control for a ring drawn outside it.
constexpr double margin = 10;

// The control the ring goes round (a text field's whole box, which the page
// marks, or the focused element itself), its name and box in the page.
const std::string focusedBox = R"js((() => {
  const focused = document.activeElement;
  if (!focused || focused === document.body) return null;
  const target = document.querySelector('.tw-ring') ?? focused;
  const box = target.getBoundingClientRect();
  const name = focused.getAttribute('aria-label') || focused.innerText?.trim() || focused.closest('[title]')?.title ||
               focused.closest('label')?.innerText.trim() || focused.outerHTML.slice(0, 80);
  // The corners as the browser draws them: a percentage is of the side it lies along, and radii that would
  // overlap are scaled down together.
  const style = getComputedStyle(target);
  const length = (value, side) => (value.endsWith('%') ? (parseFloat(value) / 100) * side : parseFloat(value) || 0);
  const radius = (corner) => {
    const [across, down = across] = style[corner].split(' ');
    return {across: length(across, box.width), down: length(down, box.height)};
  };
  const [topLeft, topRight, bottomRight, bottomLeft] =
    ['borderTopLeftRadius', 'borderTopRightRadius', 'borderBottomRightRadius', 'borderBottomLeftRadius'].map(radius);
  const fit = (side, first, second) => (first + second > side ? side / (first + second) : 1);
  const scale = Math.min(fit(box.width, topLeft.across, topRight.across),
                         fit(box.width, bottomLeft.across, bottomRight.across),
                         fit(box.height, topLeft.down, bottomLeft.down),
                         fit(box.height, topRight.down, bottomRight.down));
  const corners = Object.fromEntries(Object.entries({topLeft, topRight, bottomRight, bottomLeft}).map(
    ([corner, r]) => [corner, {across: r.across * scale, down: r.down * scale}]));
  // A ring drawn inside the control turns its corners that far in.
  const inset = style.outlineStyle === 'none' ? 0 : Math.max(0, -parseFloat(style.outlineOffset));
  return {name, left: box.left + scrollX, top: box.top + scrollY, width: box.width, height: box.height,
          right: innerWidth + scrollX, bottom: innerHeight + scrollY, scrollX, scrollY, corners, inset};
})())js";

// Decodes both pictures and compares them pixel by pixel, in the page.
const std::string ringScript = R"js((async (focused, unfocused, box) => {
  const pixels = DECODER;
  const [a, b] = await Promise.all([pixels(focused), pixels(unfocused)]);
  if (a.width !== b.width || a.height !== b.height) return 'the pictures differ in size';
  const linear = (v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  const width = a.width, height = a.height;
  const luminance = (d) => {
    const l = new Float32Array(width * height);
    for (let p = 0; p < l.length; ++p)
      l[p] = 0.2126 * linear(d[p * 4] / 255) + 0.7152 * linear(d[p * 4 + 1] / 255) + 0.0722 * linear(d[p * 4 + 2] / 255);
    return l;
  };
  const [now, before] = [luminance(a.data), luminance(b.data)];
  const reads = (x, y) => Math.max(x, y) + 0.05 >= 3 * (Math.min(x, y) + 0.05);
  // A ring is a band at least 2 px thick of pixels the focus changed by 3:1, alike among themselves, that
  // reads by 3:1 against the pixel on either side of it (or the one past a pixel blended between the two):
  // a band of its own, neither a 1 px line, nor the control grown in its own fill into what surrounds it.
  const between = (x, low, high) => x > Math.min(low, high) && x < Math.max(low, high);
  const bounded = (line, band, from, step) => {
    const readsBand = (q) => band.some((p) => reads(now[p], now[q]));
    const next = from, past = from + step;
    if (next < 0 || next >= line.length) return false;
    if (readsBand(line[next])) return true;
    return past >= 0 && past < line.length && readsBand(line[past]) &&
           band.some((p) => between(now[line[next]], now[p], now[line[past]]));
  };
  const crossesRing = (line) => {
    for (let start = 0; start < line.length;) {
      if (!reads(now[line[start]], before[line[start]])) { ++start; continue; }
      let end = start + 1;
      while (end < line.length && reads(now[line[end]], before[line[end]]) &&
             !reads(now[line[end]], now[line[end - 1]]))
        ++end;
      const band = line.slice(start, end);
      if (band.length >= 2 && bounded(line, band, start - 1, -1) && bounded(line, band, end, 1)) return true;
      start = end;
    }
    return false;
  };
  const left = Math.round(box.left), top = Math.round(box.top);
  const right = Math.round(box.left + box.width) - 1, bottom = Math.round(box.top + box.height) - 1;
  // Each line runs across a side, from 8 px inside it to as far out as the picture reaches. A side is
  // measured where its ring runs straight: its ends, where the ring turns the control's corners, are left out.
  const inside = 8;
  const clampX = (x) => Math.min(width - 1, Math.max(0, x)), clampY = (y) => Math.min(height - 1, Math.max(0, y));
  const across = (from, to, fixed) => {
    const line = [];
    for (let t = from; from <= to ? t <= to : t >= to; t += from <= to ? 1 : -1) line.push(fixed(t));
    return line;
  };
  const corners = box.corners;
  const turn = (radius) => Math.max(radius, box.inset);
  const shown = (from, to, [start, end], lineAt) => {
    let crossed = 0, all = 0;
    for (let t = Math.ceil(from + turn(start)); t <= to - turn(end); ++t, ++all)
      if (crossesRing(lineAt(t))) ++crossed;
    return all === 0 ? 1 : crossed / all;
  };
  // A side beyond the picture shows no ring.
  const column = (x, from, to) => (x < 0 || x >= width ? [] : across(from, to, (y) => y * width + x));
  const row = (y, from, to) => (y < 0 || y >= height ? [] : across(from, to, (x) => y * width + x));
  const sides = {
    top: shown(left, right, [corners.topLeft.across, corners.topRight.across],
               (x) => column(x, clampY(top + inside), 0)),
    bottom: shown(left, right, [corners.bottomLeft.across, corners.bottomRight.across],
                  (x) => column(x, clampY(bottom - inside), height - 1)),
    left: shown(top, bottom, [corners.topLeft.down, corners.bottomLeft.down], (y) => row(y, clampX(left + inside), 0)),
    right: shown(top, bottom, [corners.topRight.down, corners.bottomRight.down],
                 (y) => row(y, clampX(right - inside), width - 1)),
  };
  const faults = Object.entries(sides).filter(([, part]) => part < 0.9)
                   .map(([name, part]) => `its ${name} side shows a ring along ${Math.round(part * 100)}%`);
  return faults.length === 0 ? null : faults.join('; ');
}))js";

// Plain functions build what the coroutines send: GCC 12 cannot keep an initializer list in a coroutine's frame.
json screenshotOf(const json& box) {
    // The clip reaches up to 10 units beyond the box but never past the visible viewport. For
    // example, a box at left 4 with scrollX 0 gives max(-6, 0) = 0.
    const double left = std::max(box.at("left").get<double>() - margin, box.at("scrollX").get<double>());
    const double top = std::max(box.at("top").get<double>() - margin, box.at("scrollY").get<double>());
    const double right =
        std::min(box.at("left").get<double>() + box.at("width").get<double>() + margin, box.at("right").get<double>());
    const double bottom =
        std::min(box.at("top").get<double>() + box.at("height").get<double>() + margin, box.at("bottom").get<double>());
    // Flooring the start and ceiling the end covers every partly covered pixel; a left of 3.5 and
    // a right of 60.2 give x 3 and width 61 - 3 = 58.
    const json clip{{"x", std::floor(left)},
                    {"y", std::floor(top)},
                    {"width", std::ceil(right) - std::floor(left)},
                    {"height", std::ceil(bottom) - std::floor(top)},
                    {"scale", 1}};
    return json{{"format", "png"}, {"clip", clip}};
}

FocusRingShot::Corner cornerOf(const json& box, const char* corner) {
    const json& radius = box.at("corners").at(corner);
    return {.across = radius.at("across").get<double>(), .down = radius.at("down").get<double>()};
}

json cornerJson(const FocusRingShot::Corner& corner) {
    return {{"across", corner.across}, {"down", corner.down}};
}

FocusRingShot shotOf(const json& box, const json& screenshot) {
    const json& clip = screenshot.at("clip");
    // The box is moved into the picture's own coordinates so the script can index pixels from the
    // clip's top left; a box left of 12 with a clip x of 2 becomes 10.
    return FocusRingShot{.control = box.at("name").get<std::string>(),
                         .left = box.at("left").get<double>() - clip.at("x").get<double>(),
                         .top = box.at("top").get<double>() - clip.at("y").get<double>(),
                         .width = box.at("width").get<double>(),
                         .height = box.at("height").get<double>(),
                         .topLeft = cornerOf(box, "topLeft"),
                         .topRight = cornerOf(box, "topRight"),
                         .bottomRight = cornerOf(box, "bottomRight"),
                         .bottomLeft = cornerOf(box, "bottomLeft"),
                         .ringInset = box.at("inset").get<double>()};
}

std::string measuring(const FocusRingShot& shot) {
    const json corners{{"topLeft", cornerJson(shot.topLeft)},
                       {"topRight", cornerJson(shot.topRight)},
                       {"bottomRight", cornerJson(shot.bottomRight)},
                       {"bottomLeft", cornerJson(shot.bottomLeft)}};
    const json box{{"left", shot.left},     {"top", shot.top},    {"width", shot.width},
                   {"height", shot.height}, {"corners", corners}, {"inset", shot.ringInset}};
    // In the script, a pixel pair "reads" at the WCAG 3:1 contrast ratio of relative luminances. A
    // side passes when at least 90% of the lines across its straight stretch, with each corner
    // trimmed by the larger of its radius and the ring's inset, cross such a ring band.
    std::string script = ringScript;
    // find must locate "DECODER", whose 7 characters are replaced; if it is absent, find returns
    // npos and replace throws std::out_of_range.
    script.replace(script.find("DECODER"), 7, pictureDecoder());
    // The pictures go in as JSON strings, and the async function expression is called at once with
    // the two pictures and the box.
    return script + "(" + json(shot.focused).dump() + ", " + json(shot.unfocused).dump() + ", " + box.dump() + ")";
}

asio::awaitable<std::string> picture(BrowserTab& tab, const json& screenshot) {
    const json shot = co_await tab.call("Page.captureScreenshot", screenshot);
    // Page.captureScreenshot returns the PNG as base64 text in "data", which is kept as is for the
    // script to decode.
    co_return shot.at("data").get<std::string>();
}

}  // namespace

asio::awaitable<FocusRingShot> shootFocusRing(BrowserTab& tab) {
    co_await tab.waitUntilSettled();
    const json box = co_await tab.evaluate(focusedBox);
    // Null comes back when no element has the focus or the focus rests on the body.
    if (box.is_null()) throw std::runtime_error("nothing has the focus");
    // One clip serves both pictures, so they line up pixel for pixel; the script reports pictures
    // of different sizes as a fault.
    const json screenshot = screenshotOf(box);
    FocusRingShot shot = shotOf(box, screenshot);
    shot.focused = co_await picture(tab, screenshot);
    co_await tab.evaluate("document.activeElement.blur()");
    // Settling after blur lets the page finish redrawing, so the second picture shows the control
    // without its ring.
    co_await tab.waitUntilSettled();
    shot.unfocused = co_await picture(tab, screenshot);
    co_return shot;
}

asio::awaitable<std::optional<std::string>> focusRingFault(BrowserTab& tab, const FocusRingShot& shot) {
    const json fault = co_await tab.evaluate(measuring(shot));
    if (fault.is_null()) co_return std::nullopt;
    // The control's name is JSON-quoted ahead of the fault, for example "Save": its top side shows
    // a ring along 40%.
    co_return json(shot.control).dump() + ": " + fault.get<std::string>();
}

}  // namespace tidewell::testing
