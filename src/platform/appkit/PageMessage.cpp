/*
 * Turns a page's JSON WebSocket text into one PageMessage alternative, and builds the JSON the
 * program sends back to a page. Decoding dispatches on "type" to a decoder per message kind. Each
 * decoder reads its fields through a JsonObjectDecoder and stops at the first field that is
 * missing or out of range, giving a short reason. Interactions are matched to a ui::Interaction
 * alternative through PageAction specializations chosen at compile time. The encoders share the
 * fields every body message carries.
 */
#include "platform/appkit/PageMessage.h"

#include "platform/foundation/JsonDecoder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

namespace tidewell::platform {

namespace {

using nlohmann::json;

// These limits count bytes of the decoded string, not characters.
constexpr std::size_t maximumNodeIdLength = 1024;
constexpr std::size_t maximumKeyLength = 32;
constexpr std::size_t maximumTypedTextLength = 16 * 1024;

std::unexpected<std::string> wrong(std::string_view what) {
    return std::unexpected(std::string(what));
}

// Reads one field, or says which is missing or wrong in the words the log shows.
template <class T>
std::expected<T, std::string> field(JsonObjectDecoder& object, const char* name, std::string_view whenWrong) {
    // A missing or mistyped field shows up as the decoder's error. The value read is then dropped
    // in favour of the given words.
    T value = object.required<T>(name);
    if (object.error()) return wrong(whenWrong);
    return value;
}

std::expected<bool, std::string> flag(JsonObjectDecoder& object, const char* name) {
    return field<bool>(object, name, std::string("no true or false \"") + name + "\"");
}

std::expected<std::string, std::string> text(JsonObjectDecoder& object, const char* name, std::size_t maximumLength) {
    auto value = field<std::string>(object, name, std::string("no text \"") + name + "\"");
    // An empty text is refused as well as one over the limit.
    if (value && (value->empty() || value->size() > maximumLength))
        return wrong(std::string("\"") + name + "\" has a wrong length");
    return value;
}

std::expected<PageMessage, std::string> decodeState(JsonObjectDecoder& object) {
    // The flags are read in this order, and the first one that fails is the one reported.
    const auto visible = flag(object, "visible");
    if (!visible) return std::unexpected(visible.error());
    const auto dark = flag(object, "dark");
    if (!dark) return std::unexpected(dark.error());
    const auto reduceMotion = flag(object, "reduceMotion");
    if (!reduceMotion) return std::unexpected(reduceMotion.error());
    return PageState{*visible, *dark, *reduceMotion};
}

// The held batch a message belongs to, if any.
std::expected<std::uint64_t, std::string> batch(JsonObjectDecoder& object) {
    // Absent means 0, meaning no held batch. An explicit 0 is refused, so 0 can only stand for
    // absence.
    if (!object.contains("batch")) return 0;
    const auto number = field<std::uint64_t>(object, "batch", "a held batch that is no number");
    if (number && *number == 0) return wrong("a held batch that is no number");
    return number;
}

std::expected<PageMessage, std::string> decodeKey(JsonObjectDecoder& object) {
    auto key = text(object, "key", maximumKeyLength);
    if (!key) return std::unexpected(key.error());
    PageKey decoded{ui::KeyPress{std::move(*key)}};
    // Each flag name is paired with the member it fills. Inside this loop `field` names that
    // pointer rather than the reading template.
    for (const auto& [name, field] : {std::pair{"ctrl", &decoded.press.ctrl},
                                      {"shift", &decoded.press.shift},
                                      {"alt", &decoded.press.alt},
                                      {"meta", &decoded.press.meta}}) {
        const auto value = flag(object, name);
        if (!value) return std::unexpected(value.error());
        *field = *value;
    }
    const auto version = field<std::uint64_t>(object, "version", "no render version");
    if (!version) return std::unexpected(version.error());
    decoded.version = *version;
    const auto held = batch(object);
    if (!held) return std::unexpected(held.error());
    decoded.batch = *held;
    return decoded;
}

using DecodedInteraction = std::expected<ui::Interaction, std::string>;

// The page's names for each interaction, and how the value it carries is
// read. Declared only, so a new interaction does not compile until the page
// has a name for it.
template <class Kind>
struct PageAction;

// An action's name as a template argument.
template <std::size_t Size>
struct ActionName {
    // `Size` counts the closing null, so "press" gives 6 and the view built from `text` stops
    // before the null.
    constexpr ActionName(const char (&name)[Size]) { std::copy_n(name, Size, text); }
    char text[Size];
};

// An action that carries no value, under its one name.
template <class Kind, ActionName name>
struct Bare {
    static constexpr std::array<std::string_view, 1> names{std::string_view(name.text)};
    static DecodedInteraction read(JsonObjectDecoder& object) {
        // A stray value is refused rather than ignored.
        if (object.contains("value")) return wrong("a value this action does not take");
        return Kind{};
    }
};

template <>
struct PageAction<ui::interaction::Press> : Bare<ui::interaction::Press, "press"> {};
template <>
struct PageAction<ui::interaction::PressDown> : Bare<ui::interaction::PressDown, "pressDown"> {};
template <>
struct PageAction<ui::interaction::Release> : Bare<ui::interaction::Release, "release"> {};
template <>
struct PageAction<ui::interaction::Submit> : Bare<ui::interaction::Submit, "submit"> {};
template <>
struct PageAction<ui::interaction::Increment> : Bare<ui::interaction::Increment, "increment"> {};
template <>
struct PageAction<ui::interaction::Decrement> : Bare<ui::interaction::Decrement, "decrement"> {};
// Toggles and disclosures carry the value to set, so a repeated click cannot
// flip them out of step with the page.
template <>
struct PageAction<ui::interaction::SetOn> {
    // Both names decode to the same interaction, so which one the page used is not kept.
    static constexpr std::array<std::string_view, 2> names{"toggle", "expand"};
    static DecodedInteraction read(JsonObjectDecoder& object) {
        const auto on = field<bool>(object, "value", "a toggle without the value to set");
        if (!on) return std::unexpected(on.error());
        return ui::interaction::SetOn{*on};
    }
};
template <>
struct PageAction<ui::interaction::Type> {
    static constexpr std::array<std::string_view, 1> names{"type"};
    static DecodedInteraction read(JsonObjectDecoder& object) {
        // This reads through `field` rather than `text`, so an empty string is accepted; only the
        // 16 KiB cap applies.
        auto typed = field<std::string>(object, "value", "typing without text");
        if (!typed) return std::unexpected(typed.error());
        if (typed->size() > maximumTypedTextLength) return wrong("typed text too long");
        return ui::interaction::Type{std::move(*typed)};
    }
};
template <>
struct PageAction<ui::interaction::Select> {
    static constexpr std::array<std::string_view, 1> names{"select"};
    static DecodedInteraction read(JsonObjectDecoder& object) {
        const auto index = field<std::uint64_t>(object, "value", "a selection without an index");
        // Capping at int's maximum keeps the cast below exact. A missing index and one too large
        // are reported the same way.
        if (!index || *index > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return wrong("a selection without an index");
        return ui::interaction::Select{static_cast<int>(*index)};
    }
};

template <class Kind>
std::optional<DecodedInteraction> readNamed(std::string_view action, JsonObjectDecoder& object) {
    // An empty result means the name belongs to another kind. A filled one claims the action even
    // when reading its value failed.
    if (std::ranges::find(PageAction<Kind>::names, action) == PageAction<Kind>::names.end()) return std::nullopt;
    return PageAction<Kind>::read(object);
}

template <std::size_t... Index>
DecodedInteraction readAction(std::string_view action, JsonObjectDecoder& object, std::index_sequence<Index...>) {
    std::optional<DecodedInteraction> read;
    (void)((read = readNamed<std::variant_alternative_t<Index, ui::Interaction>>(action, object)) || ...);
    if (!read) return wrong("an unknown action");
    return *read;
}

std::expected<PageMessage, std::string> decodeInteraction(JsonObjectDecoder& object) {
    auto node = text(object, "node", maximumNodeIdLength);
    if (!node) return std::unexpected(node.error());
    const auto version = field<std::uint64_t>(object, "version", "no render version");
    if (!version) return std::unexpected(version.error());
    const auto action = field<std::string>(object, "action", "no action");
    if (!action) return std::unexpected(action.error());
    // Every alternative of ui::Interaction is tried, so each needs a PageAction specialization for
    // this to compile.
    auto interaction = readAction(*action, object, std::make_index_sequence<std::variant_size_v<ui::Interaction>>{});
    if (!interaction) return std::unexpected(interaction.error());

    PageInteraction decoded{std::move(*node), *version, std::move(*interaction)};
    // An edit number belongs only to typing and submitting. A misplaced number and an unreadable
    // one get the same message.
    if (object.contains("edit")) {
        const bool typed = std::holds_alternative<ui::interaction::Type>(decoded.interaction) ||
                           std::holds_alternative<ui::interaction::Submit>(decoded.interaction);
        const auto edit = field<std::uint64_t>(object, "edit", "an edit number where none belongs");
        if (!typed || !edit) return wrong("an edit number where none belongs");
        decoded.edit = *edit;
    }
    const auto held = batch(object);
    if (!held) return std::unexpected(held.error());
    decoded.batch = *held;
    return decoded;
}

// Beyond any page a browser lays out, and far from where a double loses whole pixels.
constexpr double maximumLength = 1e9;

// Both ends of the range are inclusive.
std::expected<double, std::string> length(JsonObjectDecoder& object, const char* name) {
    const auto value = field<double>(object, name, std::string("no length \"") + name + "\"");
    if (value && (*value < 0 || *value > maximumLength)) return wrong(std::string("\"") + name + "\" out of range");
    return value;
}

std::expected<PageMessage, std::string> decodeListViewport(JsonObjectDecoder& object) {
    auto list = text(object, "list", maximumNodeIdLength);
    if (!list) return std::unexpected(list.error());
    const auto version = field<std::uint64_t>(object, "version", "no render version");
    if (!version) return std::unexpected(version.error());
    PageListViewport decoded{std::move(*list), {}, *version};
    for (const auto& [name, field] : {std::pair{"top", &decoded.viewport.top},
                                      {"height", &decoded.viewport.height},
                                      {"rowHeight", &decoded.viewport.rowHeight}}) {
        const auto value = length(object, name);
        if (!value) return std::unexpected(value.error());
        *field = *value;
    }
    // Without "focused" the viewport keeps its default focused row.
    if (object.contains("focused")) {
        const auto focused = field<std::uint64_t>(object, "focused", "a focused row that is no row number");
        if (!focused) return std::unexpected(focused.error());
        decoded.viewport.focusedRow = *focused;
    }
    return decoded;
}

}  // namespace

std::expected<PageMessage, std::string> decodePageMessage(std::string_view message) {
    // Exceptions are turned off, so malformed text comes back as a discarded value instead of
    // throwing.
    const json parsed = json::parse(message, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return wrong("not a JSON object");
    // An empty coding path makes the message the root for the decoder's paths.
    const CodingPath path;
    JsonObjectDecoder object(parsed, path);
    const auto name = field<std::string>(object, "type", "no message type");
    if (!name) return std::unexpected(name.error());
    // Only these four types are known, and each gets the same decoder object, now holding the
    // message.
    if (*name == "state") return decodeState(object);
    if (*name == "interaction") return decodeInteraction(object);
    if (*name == "key") return decodeKey(object);
    if (*name == "list") return decodeListViewport(object);
    return wrong("an unknown message type");
}

namespace {

// "edit" is left out when 0, and title and icon when empty, so the tab keeps what the shell set.
std::string encodeShown(json message, std::uint64_t version, bool dark, const PageHead& head, std::uint64_t edit) {
    message["type"] = "body";
    message["version"] = version;
    message["dark"] = dark;
    if (edit != 0) message["edit"] = edit;
    if (!head.title.empty()) message["title"] = head.title;
    if (!head.icon.empty()) message["icon"] = head.icon;
    // The output is compact, and non-ASCII is written as it is. Invalid UTF-8 is replaced by
    // U+FFFD instead of throwing.
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

std::string encodePageBody(std::uint64_t version, std::string_view html, bool dark, const PageHead& head,
                           std::uint64_t edit) {
    return encodeShown(json{{"html", html}}, version, dark, head, edit);
}

std::string encodePageSubtrees(std::uint64_t version, const std::vector<PageSubtree>& subtrees, bool dark,
                               const PageHead& head, std::uint64_t edit) {
    json changed = json::array();
    for (const auto& subtree : subtrees)
        changed.push_back(json{{"path", subtree.path}, {subtree.startTagOnly ? "tag" : "html", subtree.html}});
    return encodeShown(json{{"subtrees", std::move(changed)}}, version, dark, head, edit);
}

std::string encodePageClipboard(std::string_view text) {
    // This uses the same compact, replacing dump as the body messages.
    return json{{"type", "clipboard"}, {"text", text}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tidewell::platform
