/*
 * Finds text and state indicators whose contrast falls below a WCAG threshold by running one
 * script in the page that works from computed styles, not pixels. For each element it walks the
 * ancestor chain from the root, starting on a canvas colour taken from the declared colour scheme.
 * At each level it paints the ancestor's background colour and gradients, then the earlier
 * siblings' subtrees covering the measured point. A gradient branches the background into one
 * candidate per stop, each ancestor's opacity blends its result over what lies below, and the
 * worst ratio among the candidates is reported.
 */
#include "support/browser/TextContrast.h"

#include <nlohmann/json.hpp>

namespace tidewell::testing {

namespace {

namespace asio = boost::asio;

// Runs in the page, given the selector of the indicators to measure, or null
// for the texts. Colours are [red, green, blue] in 0…1, gamma-encoded, and
// fills [red, green, blue, alpha]. What lies behind a text or an indicator is
// followed as a list of possible colours, one for each choice of a gradient's stops.
const std::string contrastScript = R"js(((indicators) => {
  const parse = (text) => {
    let match = /^rgba?\(([^)]*)\)$/.exec(text.trim());
    if (match) {
      const p = match[1].split(/[\s,\/]+/).filter(Boolean).map(parseFloat);
      return [p[0] / 255, p[1] / 255, p[2] / 255, p.length > 3 ? p[3] : 1];
    }
    match = /^color\(srgb ([^)]*)\)$/.exec(text.trim());
    if (match) {
      const p = match[1].split(/[\s\/]+/).filter(Boolean).map(parseFloat);
      return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
    }
    return null;
  };
  const over = (fill, below) => [0, 1, 2].map((i) => fill[i] * fill[3] + below[i] * (1 - fill[3]));
  const mix = (below, inside, opacity) => over([...inside, opacity], below);
  const luminance = (c) => c.map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
                            .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const ratio = (a, b) => {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
  const hex = (c) => '#' + c.map((v) => Math.round(v * 255).toString(16).padStart(2, '0')).join('');
  const unique = (colours) => [...new Map(colours.map((c) => [hex(c), c])).values()];

  // The fills an element paints under its content: its background colour, then
  // each of its gradients as the set of its stops. An image cannot be measured.
  const fillsOf = (element, style) => {
    const fills = [];
    const colour = parse(style.backgroundColor);
    if (colour && colour[3] > 0) fills.push([colour]);
    if (style.backgroundImage.includes('url(')) fills.push('image');
    for (const gradient of style.backgroundImage.match(/[a-z-]*gradient\((?:[^()]|\([^()]*\))*\)/g) ?? [])
      fills.push((gradient.match(/rgba?\([^)]*\)|color\(srgb[^)]*\)/g) ?? []).map(parse).filter(Boolean));
    return fills;
  };
  const styles = new Map(), boxes = new Map();
  const styleOf = (e) => styles.get(e) ?? styles.set(e, getComputedStyle(e)).get(e);
  const boxOf = (e) => boxes.get(e) ?? boxes.set(e, e.getBoundingClientRect()).get(e);
  const contains = (box, x, y) => x >= box.left && x < box.right && y >= box.top && y < box.bottom;
  const clips = (style) => [style.overflowX, style.overflowY].some((o) => o !== 'visible');

  const painted = (colours, fills, opacity, state) => {
    for (const fill of fills) {
      if (fill === 'image') { state.overImage = true; continue; }
      colours = unique(colours.flatMap((below) => fill.map((f) => over([f[0], f[1], f[2], f[3] * opacity], below))));
    }
    return colours;
  };
  // What a subtree drawn behind the text (a background layer, a stack's earlier
  // child) paints at the point, in the order it paints.
  const paintedBy = (root, x, y, colours, state) => {
    const walk = (element, opacity) => {
      // A layer's drawing stays within its own box.
      if (element instanceof SVGElement || !contains(boxOf(element), x, y)) return;
      const style = styleOf(element);
      if (style.display === 'none') return;
      opacity *= Number(style.opacity);
      if (opacity === 0) return;
      if (style.visibility === 'visible') colours = painted(colours, fillsOf(element, style), opacity, state);
      for (const child of element.children) walk(child, opacity);
    };
    walk(root, 1);
    return colours;
  };

  // The canvas is dark where the page's colour scheme is dark, alone or as the one preferred.
  const declared = getComputedStyle(document.documentElement).colorScheme !== 'normal'
                     ? getComputedStyle(document.documentElement).colorScheme
                     : document.querySelector('meta[name="color-scheme"]')?.content ?? 'normal';
  const dark = declared.includes('dark') &&
               (!declared.includes('light') || matchMedia('(prefers-color-scheme: dark)').matches);
  const canvas = dark ? [18 / 255, 18 / 255, 18 / 255] : [1, 1, 1];
  const modals = [...document.querySelectorAll('.tw-modal, [aria-modal="true"]')]
                   .filter((m) => m.getClientRects().length > 0 && !m.closest('[data-leaving]'));
  const frontModal = modals.at(-1);

  // Every pair of ink and background colour the element may show at the point,
  // as each ancestor, within its opacity, composes what is drawn inside it over
  // what lies below it. An indicator's own fill is its ink, not behind it.
  const chainOf = (element) => {
    const chain = [];
    for (let e = element; e; e = e.parentElement) chain.unshift(e);
    return chain;
  };
  const measure = (element, ink, x, y, fillsBehind) => {
    const chain = chainOf(element);
    // Above a scroller that has scrolled the element out of view, what lies at
    // the point is not behind it: only the ancestors' own fills are.
    let sharedFrom = 0;
    chain.forEach((e, i) => {
      if (i < chain.length - 1 && clips(styleOf(e)) && !contains(boxOf(e), x, y))
        sharedFrom = i + 1;
    });
    const state = {overImage: false};
    const descend = (level, below) => {
      const e = chain[level];
      const s = styleOf(e);
      const last = level === chain.length - 1;
      let colours = last && !fillsBehind ? [below] : painted([below], fillsOf(e, s), 1, state);
      let pairs;
      if (last) {
        pairs = colours.map((background) => ({background, ink: over(ink, background)}));
      } else {
        if (level >= sharedFrom)
          for (const sibling of e.children) {
            if (sibling === chain[level + 1]) break;
            colours = paintedBy(sibling, x, y, colours, state);
          }
        pairs = colours.flatMap((colour) => descend(level + 1, colour));
      }
      const opacity = Number(s.opacity);
      return pairs.map((p) => ({background: mix(below, p.background, opacity), ink: mix(below, p.ink, opacity)}));
    };
    const pairs = descend(0, canvas);
    const worst = pairs.reduce((a, b) => (ratio(a.ink, a.background) <= ratio(b.ink, b.background) ? a : b));
    return {pairs, worst, measured: ratio(worst.ink, worst.background), overImage: state.overImage};
  };
  // Faded out, or clipped to nothing by a box of no size: not drawn.
  const undrawn = (element) => {
    const chain = chainOf(element);
    return chain.reduce((opacity, e) => opacity * Number(styleOf(e).opacity), 1) < 0.01 ||
           chain.some((e) => (clips(styleOf(e)) || styleOf(e).clipPath !== 'none') &&
                             (boxOf(e).width < 1 || boxOf(e).height < 1));
  };
  const report = (found, quoted, result, needed, detail) => {
    if (result.overImage)
      found.push(`${quoted} lies over an image, whose contrast cannot be measured`);
    else if (result.measured < needed)
      found.push(`${quoted} ${result.measured.toFixed(2)}:1, under ${needed}:1 (${hex(result.worst.ink)} on ` +
                 `${hex(result.worst.background)}` +
                 `${result.pairs.length > 1 ? ', the worst of ' + result.pairs.length + ' gradient stops' : ''}${detail})`);
  };

  const found = [];
  if (indicators !== null) {
    // A shape that tells a state by its colour alone needs 3:1 against what lies behind it (WCAG 1.4.11).
    for (const element of document.querySelectorAll(indicators)) {
      const style = styleOf(element);
      const box = boxOf(element);
      if (style.visibility !== 'visible' || box.width < 1 || box.height < 1 || undrawn(element)) continue;
      const ink = element instanceof SVGElement ? parse(style.fill) : parse(style.backgroundColor);
      if (!ink) continue;
      const named = element.closest('[title], [aria-label]');
      const quoted = JSON.stringify(named?.getAttribute('title') ?? named?.getAttribute('aria-label') ?? indicators);
      report(found, quoted, measure(element, ink, box.left + box.width / 2, box.top + box.height / 2, false), 3, '');
    }
    return found;
  }

  const byElement = new Map();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode())
    if (node.nodeValue.trim() !== '' && node.parentElement)
      byElement.set(node.parentElement, [...(byElement.get(node.parentElement) ?? []), node]);

  for (const [element, nodes] of byElement) {
    const text = nodes.map((n) => n.nodeValue).join('').replace(/\s+/g, ' ').trim();
    if (element.closest('script, style, title, option, select, .tw-unseen, [inert], [data-leaving]')) continue;
    if (frontModal && !frontModal.contains(element)) continue;
    // Hidden from assistive technology and without a word or a digit: an ornament.
    if (element.closest('[aria-hidden="true"]') && !/[\p{L}\p{N}]/u.test(text)) continue;
    const control = element.closest(':disabled, [aria-disabled="true"]');
    if (control && control.getAttribute('aria-busy') !== 'true' && !control.querySelector('progress, [role=progressbar]'))
      continue;
    const style = styleOf(element);
    if (style.visibility !== 'visible') continue;
    const range = document.createRange();
    range.selectNodeContents(element);
    const box = range.getBoundingClientRect();
    if (box.width < 1 || box.height < 1 || undrawn(element)) continue;
    const ink = element instanceof SVGElement ? parse(style.fill) : parse(style.color);
    if (!ink) continue;
    const size = parseFloat(style.fontSize);
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
    const quoted = JSON.stringify(text.length > 60 ? text.slice(0, 57) + '...' : text);
    report(found, quoted, measure(element, ink, box.left + box.width / 2, box.top + box.height / 2, true),
           large ? 3 : 4.5, `, ${size}px${large ? ' large' : ''}`);
  }
  return found;
}))js";

}  // namespace

// Returns one message per failing text, already formatted by the script; an empty vector means
// every text passed or was skipped. Text nodes are grouped by their parent element and measured at
// the centre of its content range. The canvas is an 18/255 grey when the declared scheme includes
// dark and either leaves light out or the browser prefers dark, and white otherwise. Above a
// clipping ancestor whose box misses the point, earlier siblings are not painted in, only the
// ancestors' own fills.
asio::awaitable<std::vector<std::string>> textsBelowContrast(BrowserTab& tab) {
    // The script reads each computed style and box once and caches it for its run, so it must run
    // on a settled page.
    co_await tab.waitUntilSettled();
    // The null argument selects the text pass. Skipped are text in script, style, title, option or
    // select, under .tw-unseen, inert or data-leaving, outside the frontmost visible modal,
    // aria-hidden text with no letter or digit, and text in a disabled control unless it is
    // aria-busy or holds a progress bar. The threshold is 4.5:1, or 3:1 from 24 px, or from 18.66
    // px with weight 700 or more. A background image gives an unmeasurable report instead of a
    // ratio.
    co_return (co_await tab.evaluate("(" + contrastScript + ")(null)")).get<std::vector<std::string>>();
}

// Each matching element is measured at its box centre with its own fill, the SVG fill or the
// background colour, as ink; that fill is not composed behind itself, and the threshold is 3:1.
// The report names the nearest title or aria-label, or the selector when there is none.
asio::awaitable<std::vector<std::string>> indicatorsBelowContrast(BrowserTab& tab, std::string_view selector) {
    // Skipped are elements not visible, under 1 px in either dimension, below 0.01 opacity through
    // their ancestors, or clipped by a zero-sized ancestor, and those whose fill does not parse as
    // an rgb, rgba or srgb colour().
    co_await tab.waitUntilSettled();
    // The selector goes in as a JSON string literal, so quotes or backslashes in it reach
    // querySelectorAll unchanged instead of breaking the script.
    co_return (co_await tab.evaluate("(" + contrastScript + ")(" + nlohmann::json(selector).dump() + ")"))
        .get<std::vector<std::string>>();
}

}  // namespace tidewell::testing
