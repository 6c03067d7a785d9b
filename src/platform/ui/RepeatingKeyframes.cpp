/*
 * Turns a repeating animation into CSS on our own HTML. repeatBetween reads the start tags of the
 * old and new markup with startTags and pairs them by position. For each pair whose style
 * attribute differs, it reads every listed animatable property with declared, after unescape. Each
 * property whose value changed gets a --tw-from-<property> variable holding the old value, and a
 * tw-repeat-<property> entry timed by animationTiming is appended to the element's animation list.
 * The additions are then spliced into a copy of the new markup, and the rest of its text is left
 * untouched.
 */
#include "platform/ui/RepeatingKeyframes.h"

#include "platform/ui/HtmlElement.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace tidewell::platform::ui {

namespace {

// The properties the page's style sheet has a repeating keyframe rule for.
constexpr std::array<std::string_view, 7> animatableProperties{"transform",  "opacity", "width", "height",
                                                               "background", "color",   "filter"};

// Maps each curve to its CSS keyword; the trailing return covers a value outside the four
// enumerators.
std::string_view timingFunction(Animation::Curve curve) {
    switch (curve) {
        case Animation::Curve::linear:
            return "linear";
        case Animation::Curve::easeIn:
            return "ease-in";
        case Animation::Curve::easeOut:
            return "ease-out";
        case Animation::Curve::easeInOut:
            return "ease-in-out";
    }
    return "ease-in-out";
}

// One start tag of our own HTML: its name and where its style value lies.
struct StartTag {
    std::string_view name;
    // For a self-closing tag this is the position of its '/' instead, so an inserted attribute
    // lands ahead of "/>".
    std::size_t end = 0;  // just before ">"
    // Offsets of the first character of the style value and of its closing quote; empty when the
    // tag has no style attribute.
    std::optional<std::pair<std::size_t, std::size_t>> style;
};

// The start tags in document order. Our writer escapes every "<" and quote
// in text and attribute values, so each "<" opens a tag and each attribute
// value ends at the next quote.
std::vector<StartTag> startTags(std::string_view html) {
    std::vector<StartTag> tags;
    for (std::size_t open = html.find('<'); open != std::string_view::npos; open = html.find('<', open + 1)) {
        // Closing tags, and comments or declarations starting with '!', are skipped; a '<' at the
        // very end has nothing after it.
        if (open + 1 >= html.size() || html[open + 1] == '/' || html[open + 1] == '!') continue;
        StartTag tag;
        const std::size_t nameEnd = html.find_first_of(" />", open + 1);
        // A name with no space, slash or '>' after it means the markup ends mid-tag, so scanning
        // stops.
        if (nameEnd == std::string_view::npos) break;
        tag.name = html.substr(open + 1, nameEnd - open - 1);
        std::size_t cursor = nameEnd;
        // Walks to the tag's '>', jumping over each quoted value so that a '>' inside one does not
        // end the tag.
        while (cursor < html.size() && html[cursor] != '>') {
            if (html[cursor] != '"') {
                ++cursor;
                continue;
            }
            const std::size_t valueEnd = html.find('"', cursor + 1);
            // An unclosed value ends the scan, and this tag is not returned.
            if (valueEnd == std::string_view::npos) return tags;
            // The value counts as style only when the text before its quote ends with exactly '
            // style=', so a value of data-style is not taken.
            if (html.substr(0, cursor).ends_with(" style=")) tag.style = std::pair{cursor + 1, valueEnd};
            cursor = valueEnd + 1;
        }
        tag.end = html[cursor - 1] == '/' ? cursor - 1 : cursor;
        tags.push_back(tag);
        // Resumes after the tag, so '<' characters already passed are not looked at again.
        open = cursor;
    }
    return tags;
}

// Undoes the five entities the writer produces; any other '&' sequence is copied as it stands. For
// example, font-family:&quot;A;B&quot; becomes font-family:"A;B".
std::string unescape(std::string_view text) {
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string plain;
    for (std::size_t index = 0; index < text.size();) {
        const auto entity = std::ranges::find_if(
            entities, [&](const auto& pair) { return text.substr(index).starts_with(pair.first); });
        if (entity == std::end(entities)) {
            plain += text[index++];
        } else {
            plain += entity->second;
            index += entity->first.size();
        }
    }
    return plain;
}

// The value a declaration list gives `property`, the last one winning.
std::optional<std::string> declared(std::string_view style, std::string_view property) {
    std::optional<std::string> value;
    std::size_t start = 0;
    // Splits on ';' outside quotes. Each declaration whose text before its first ':' equals
    // property exactly, with no spaces, sets the value, so 'opacity:0;opacity:1' gives '1'. An
    // empty style or an absent property gives no value.
    while (start < style.size()) {
        // A quoted font name may hold a ";".
        std::size_t end = start;
        for (char quote = 0; end < style.size(); ++end) {
            const char character = style[end];
            if (quote) {
                if (character == quote) quote = 0;
            } else if (character == '"' || character == '\'') {
                quote = character;
            } else if (character == ';') {
                break;
            }
        }
        const std::string_view declaration = style.substr(start, end - start);
        const std::size_t colon = declaration.find(':');
        if (colon != std::string_view::npos && declaration.substr(0, colon) == property)
            value = std::string(declaration.substr(colon + 1));
        // Steps past the ';'. At the end of the string this leaves start beyond the size, which
        // ends the loop.
        start = end + 1;
    }
    return value;
}

std::string_view styleOf(std::string_view html, const StartTag& tag) {
    // A tag without a style attribute reads as an empty style, so it compares equal only to
    // another empty one.
    if (!tag.style) return {};
    return html.substr(tag.style->first, tag.style->second - tag.style->first);
}

}  // namespace

// Joins the duration, as cssNumber writes it, and the curve keyword. An animation that repeats
// forever adds 'infinite', plus 'alternate' when it autoreverses, so it plays back and forth; a
// one-shot animation gets no count.
std::string animationTiming(const Animation& animation) {
    std::string timing = fmt::format("{}s {}", cssNumber(animation.duration), timingFunction(animation.curve));
    if (animation.repeatsForever) timing += animation.autoreverses ? " infinite alternate" : " infinite";
    return timing;
}

std::string repeatBetween(std::string_view fromHtml, std::string_view toHtml, const Animation& animation) {
    const std::vector<StartTag> fromTags = startTags(fromHtml);
    const std::vector<StartTag> toTags = startTags(toHtml);
    // A different tag count or any differing tag name means the trees differ in shape, and the new
    // markup comes back unchanged.
    if (!std::ranges::equal(fromTags, toTags, {}, &StartTag::name, &StartTag::name)) return std::string(toHtml);

    // Each changed element's extra declarations, inserted back to front so earlier offsets hold.
    std::vector<std::pair<const StartTag*, std::string>> additions;
    for (std::size_t index = 0; index < toTags.size(); ++index) {
        // Styles are unescaped first, so declared sees real quotes and semicolons.
        const std::string fromStyle = unescape(styleOf(fromHtml, fromTags[index]));
        const std::string toStyle = unescape(styleOf(toHtml, toTags[index]));
        if (fromStyle == toStyle) continue;
        std::string variables;
        // The element's own animation list is kept and the repeats are appended after commas,
        // because the inserted animation declaration comes last and replaces the original.
        std::string animations = declared(toStyle, "animation").value_or("");
        for (const std::string_view property : animatableProperties) {
            const auto from = declared(fromStyle, property);
            const auto to = declared(toStyle, property);
            // Only properties present on both sides with different values animate; a property that
            // was added or removed simply jumps.
            if (!from || !to || from == to) continue;
            variables += fmt::format("--tw-from-{}:{};", property, *from);
            animations +=
                fmt::format("{}tw-repeat-{} {}", animations.empty() ? "" : ",", property, animationTiming(animation));
        }
        // Example: going from 'opacity:0' to 'opacity:1' adds
        // '--tw-from-opacity:0;animation:tw-repeat-opacity <timing>;'.
        if (!variables.empty()) additions.emplace_back(&toTags[index], variables + "animation:" + animations + ";");
    }

    std::string html(toHtml);
    for (auto addition = additions.rbegin(); addition != additions.rend(); ++addition) {
        const StartTag& tag = *addition->first;
        const std::string escaped = escapeHtml(addition->second);
        if (tag.style) {
            // No ';' is needed when the style is empty or already ends with one; otherwise the
            // inserted text would run into 'opacity:1'.
            const bool closed = tag.style->second == tag.style->first || html[tag.style->second - 1] == ';';
            // Inserted at the closing quote, so the new declarations come last and win over
            // earlier ones.
            html.insert(tag.style->second, (closed ? "" : ";") + escaped);
        } else {
            // A tag without a style attribute gets a whole new one, just before '>' or "/>".
            html.insert(tag.end, R"( style=")" + escaped + "\"");
        }
    }
    return html;
}

}  // namespace tidewell::platform::ui
