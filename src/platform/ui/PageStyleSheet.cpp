#include "platform/ui/PageStyleSheet.h"

namespace tidewell::platform::ui {

// The focus ring is a band of the accent between two of the window's own colour (Canvas), inside and out, each 2 px
// thick: whatever surface or fill it lies on, the accent reads against the bands beside it, or, on a surface of the
// accent's own colour, the outer band against the surface, a ring of its own rather than a hairline. An
// element that clips its own drawing to its hit shape draws the ring inside its edge. Scrolled into view, a control
// keeps room for its ring. Under forced colours a switch draws itself in the system's colours, which show its
// track, its knob and its state where the browser would otherwise paint them all in the window's one colour;
// every button keeps a frame, as the system draws round its own, twice as thick round the chosen one, where the
// fills that told them apart are gone; and a sheet keeps its edge, which only its shadow drew.
std::string_view pageStyleSheet() {
    return R"(*{box-sizing:border-box;margin:0}
body{font:13px system-ui,sans-serif;-webkit-font-smoothing:antialiased}
.tw-unseen{position:absolute;width:1px;height:1px;overflow:hidden;clip-path:inset(50%);white-space:nowrap}
.tw-window{min-height:100vh;display:flex;align-items:flex-start;justify-content:flex-start}
.tw-root{display:flex;flex-direction:column;align-items:flex-start}
.tw-w{display:flex;flex-direction:column;align-items:center;justify-content:center;min-width:0;position:relative}
.tw-v{display:flex;flex-direction:column;min-width:0}
.tw-w>*,.tw-v>*{max-width:100%}
.tw-h{display:flex;flex-direction:row;min-width:0}
.tw-z{display:grid;min-width:0}.tw-z>*{grid-area:1/1}
.tw-layer{position:absolute;inset:0;display:flex;flex-direction:column;pointer-events:none}
.tw-layer>*{flex:1 1 auto;align-self:stretch}
.tw-content{position:relative;z-index:1}
.tw-text{white-space:pre-wrap;overflow-wrap:break-word}
.tw-label{display:inline-flex;align-items:center;gap:.4em;max-width:100%}
.tw-cut{white-space:nowrap;overflow:hidden;text-overflow:ellipsis;min-width:0}
.tw-symbol{width:1.15em;height:1.15em;flex:none}
button.tw-button{all:unset;display:flex;flex-direction:column;align-items:stretch;cursor:pointer;position:relative}
button.tw-button:focus-visible::after{content:"";position:absolute;inset:-2px;z-index:3;border:2px solid Canvas;border-radius:inherit;pointer-events:none}
button.tw-button[aria-disabled=true]{cursor:default}
html,.tw-scroll{scrollbar-width:thin;scrollbar-color:color-mix(in srgb,currentColor 28%,transparent) transparent}
:focus-visible,button.tw-button:focus-visible{outline:2px solid var(--tw-accent,var(--tw-tint,#3b5bdb));outline-offset:2px;box-shadow:0 0 0 6px Canvas}
.tw-hit-shape:focus-visible,button.tw-hit-shape:focus-visible{outline-offset:-4px;box-shadow:inset 0 0 0 6px Canvas}
button,input,select,summary,[tabindex]{scroll-margin:8px}
.tw-toggle{display:inline-flex;align-items:center;gap:8px}
.tw-toggle input{appearance:none;margin:0;flex:none;width:38px;height:22px;border-radius:11px;background:var(--tw-off);position:relative;cursor:pointer;transition:background .2s}
.tw-toggle input::after{content:"";position:absolute;top:2px;left:2px;width:18px;height:18px;border-radius:50%;background:#fff;box-shadow:0 1px 2px rgba(0,0,0,.3);transition:left .2s}
.tw-toggle input:checked{background:var(--tw-tint)}.tw-toggle input:checked::after{left:18px}
.tw-toggle input:disabled,.tw-stepper button[aria-disabled=true],select.tw-picker:disabled{opacity:.5;cursor:default}
.tw-checkbox input{width:16px;height:16px;border-radius:4px;background:transparent;border:1.5px solid color-mix(in srgb,currentColor 40%,transparent)}
.tw-checkbox input::after{top:2px;left:4px;width:4px;height:8px;border-radius:0;background:none;box-shadow:none;border:solid #fff;border-width:0 2px 2px 0;transform:rotate(45deg);opacity:0;transition:none}
.tw-checkbox input:checked{border-color:var(--tw-tint)}.tw-checkbox input:checked::after{left:4px;opacity:1}
.tw-field{font:inherit;color:inherit;background:transparent;border:none;outline:none;min-width:0;width:100%;caret-color:var(--tw-tint,currentColor);border-radius:4px}
.tw-field::placeholder{color:currentColor;opacity:.45}
.tw-field:focus-visible{outline:2px solid var(--tw-accent,var(--tw-tint,#3b5bdb));outline-offset:4px}
.tw-ring:has(.tw-field:focus-visible){outline:2px solid var(--tw-ring,#3b5bdb);outline-offset:2px;box-shadow:0 0 0 6px Canvas}.tw-ring .tw-field:focus-visible{outline:none}
select.tw-picker{appearance:none;min-height:30px;padding:5px 28px 5px 10px;border-radius:6px;border:1px solid color-mix(in srgb,currentColor 20%,transparent);background-color:color-mix(in srgb,currentColor 4%,transparent);background-image:linear-gradient(45deg,transparent 50%,currentColor 50%),linear-gradient(135deg,currentColor 50%,transparent 50%);background-position:calc(100% - 15px) 55%,calc(100% - 10px) 55%;background-size:5px 5px;background-repeat:no-repeat;cursor:pointer}
select.tw-picker option{color:CanvasText;background:Canvas}
.tw-stepper{border:1px solid color-mix(in srgb,currentColor 20%,transparent);border-radius:6px;overflow:hidden;flex:none}
.tw-stepper button{appearance:none;border:none;margin:0;width:30px;height:28px;font-family:inherit;font-size:15px;font-weight:600;line-height:1;color:inherit;background:color-mix(in srgb,currentColor 4%,transparent);cursor:pointer}
.tw-stepper button+button{border-left:1px solid color-mix(in srgb,currentColor 20%,transparent)}
.tw-stepper button:hover:not([aria-disabled=true]){background:color-mix(in srgb,currentColor 10%,transparent)}
.tw-stepper button:focus-visible{outline-offset:-2px;border-radius:6px;box-shadow:none}
.tw-scroll{overflow:auto;min-height:0;scroll-padding:0 0 24px}.tw-scroll>*{flex:none!important}.tw-scroll.tw-hidden-bars{scrollbar-width:none}
@property --tw-more-below{syntax:'<length>';inherits:false;initial-value:0px}
@keyframes tw-more-below{from{--tw-more-below:24px}to{--tw-more-below:0px}}
[role=alert],[role=status]{scroll-margin:24px}
.tw-scroll.tw-hidden-bars{animation:tw-more-below linear both;animation-timeline:scroll(self);animation-range:calc(100% - 24px) 100%;mask-image:linear-gradient(to bottom,#000 calc(100% - var(--tw-more-below)),transparent)}
.tw-grid{display:grid;align-items:start}.tw-grid>*{min-width:0;max-width:100%}.tw-row{display:contents}
.tw-section-header{font-size:11px;font-weight:600;text-transform:uppercase;opacity:.6;margin:0 0 6px 4px}
details.tw-disclosure>summary{cursor:pointer;list-style:none;display:flex;align-items:center;gap:6px}
details.tw-disclosure>summary::-webkit-details-marker{display:none}
details.tw-disclosure>summary>.tw-symbol{width:12px;height:12px;color:var(--tw-tint,currentColor);transition:transform .15s}
details.tw-disclosure[open]>summary>.tw-symbol{transform:rotate(90deg)}
.tw-modal{position:fixed;inset:0;z-index:100;display:flex;align-items:center;justify-content:center;background:rgba(0,0,0,.35)}
.tw-sheet{border-radius:12px;box-shadow:0 20px 60px rgba(0,0,0,.35);overflow:hidden;max-width:90vw;max-height:90vh}
.tw-text.tw-middle{display:flex;white-space:nowrap;max-width:100%;overflow:hidden}
.tw-head{overflow:hidden;text-overflow:ellipsis;min-width:2em;flex:0 1 auto}
.tw-tail{overflow:hidden;text-overflow:ellipsis;direction:rtl;min-width:0;flex:0 0 auto;max-width:calc(100% - 2em)}.tw-tail>span{direction:ltr;unicode-bidi:isolate}
progress.tw-spinner{appearance:none;flex:none;width:16px;height:16px;border-radius:50%;background:none;border:2px solid color-mix(in srgb,currentColor 28%,transparent);border-top-color:currentColor;animation:tw-spin .9s linear infinite}
progress.tw-spinner::-webkit-progress-bar,progress.tw-spinner::-webkit-progress-value{background:transparent}
progress.tw-bar{appearance:none;display:block;height:6px;border:0;border-radius:3px;overflow:hidden;background:color-mix(in srgb,var(--tw-tint) 25%,transparent)}
progress.tw-bar::-webkit-progress-bar{background:transparent}
progress.tw-bar::-webkit-progress-value{background:var(--tw-tint);border-radius:3px}
@keyframes tw-spin{to{transform:rotate(360deg)}}
.tw-image{display:block;width:100%;height:100%;object-fit:contain}
*{transition:var(--tw-animate)}
@keyframes tw-enter-fade{from{opacity:0}}
@keyframes tw-enter-move-top{from{transform:translateY(-100%)}}
@keyframes tw-enter-move-bottom{from{transform:translateY(100%)}}
@keyframes tw-enter-move-leading{from{transform:translateX(-100%)}}
@keyframes tw-enter-move-trailing{from{transform:translateX(100%)}}
@keyframes tw-exit-fade{to{opacity:0}}
@keyframes tw-exit-move-top{to{transform:translateY(-100%)}}
@keyframes tw-exit-move-bottom{to{transform:translateY(100%)}}
@keyframes tw-exit-move-leading{to{transform:translateX(-100%)}}
@keyframes tw-exit-move-trailing{to{transform:translateX(100%)}}
@keyframes tw-repeat-transform{from{transform:var(--tw-from-transform)}}
@keyframes tw-repeat-opacity{from{opacity:var(--tw-from-opacity)}}
@keyframes tw-repeat-width{from{width:var(--tw-from-width)}}
@keyframes tw-repeat-height{from{height:var(--tw-from-height)}}
@keyframes tw-repeat-background{from{background:var(--tw-from-background)}}
@keyframes tw-repeat-color{from{color:var(--tw-from-color)}}
@keyframes tw-repeat-filter{from{filter:var(--tw-from-filter)}}
@media (prefers-reduced-motion:reduce){*{animation:none!important;transition:none!important}.tw-scroll.tw-hidden-bars{animation:tw-more-below linear both!important;animation-timeline:scroll(self)!important;animation-range:calc(100% - 24px) 100%!important}}
.tw-alert{width:260px;border-radius:12px;padding:20px;display:flex;flex-direction:column;gap:10px;text-align:center;box-shadow:0 20px 60px rgba(0,0,0,.35)}
.tw-alert.tw-styled{width:min(380px,calc(100% - 32px));padding:0;gap:0;text-align:start;box-shadow:none;background:none}
.tw-modal.tw-in-panel{position:absolute;inset:auto;border-radius:12px}
@media (forced-colors:active){.tw-toggle input{forced-color-adjust:none;background:Canvas;border:1px solid CanvasText}.tw-toggle input:checked{background:Highlight;border-color:Highlight}.tw-toggle input:disabled{opacity:1;border-color:GrayText}.tw-toggle input:disabled:checked{background:GrayText}.tw-toggle input:focus-visible{outline-color:CanvasText}.tw-toggle:not(.tw-checkbox) input::after{top:1px;left:1px;background:CanvasText;box-shadow:none}.tw-toggle:not(.tw-checkbox) input:checked::after{left:17px;background:HighlightText}.tw-toggle:not(.tw-checkbox) input:disabled::after{background:GrayText}.tw-toggle:not(.tw-checkbox) input:disabled:checked::after{background:Canvas}.tw-checkbox input::after{border-color:HighlightText}button.tw-button::before{content:"";position:absolute;inset:0;z-index:2;border:1px solid ButtonText;border-radius:inherit;pointer-events:none}button.tw-button:is([aria-pressed=true],[aria-selected=true])::before{border-width:2px}button.tw-button[aria-disabled=true]::before{border-color:GrayText}.tw-sheet{border:1px solid CanvasText}}
)";
}

// Every text is measured before any is resized, so a page lays out once per
// round rather than once per step of each text: a text's width follows its
// size, so the first round mostly fits it, and a round after steps down what
// still does not fit.
std::string_view pageScript() {
    return R"(let texts=[...document.querySelectorAll("[data-minimum-scale]")].map((text)=>({text,)"
           R"(least:parseFloat(text.dataset.minimumScale),size:parseFloat(getComputedStyle(text).fontSize),scale:1}));)"
           R"(for(let round=0;texts.length>0&&round<20;++round){)"
           R"(texts=texts.filter((t)=>t.text.scrollWidth>t.text.clientWidth&&t.scale>t.least);)"
           R"(for(const t of texts){const fits=Math.floor(t.text.clientWidth/t.text.scrollWidth*t.scale*20)/20;)"
           R"(t.scale=Math.max(t.least,Math.min(t.scale-0.05,fits));}for(const t of texts)t.text.style.fontSize=t.size*t.scale+"px";})";
}

}  // namespace tidewell::platform::ui
