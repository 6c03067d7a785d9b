#include "platform/appkit/PageMessage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace tidewell::platform {

namespace {

using nlohmann::json;

constexpr std::size_t maximumNodeIdLength = 1024;
constexpr std::size_t maximumKeyLength = 32;
constexpr std::size_t maximumTypedTextLength = 16 * 1024;

constexpr std::array<std::pair<std::string_view, PageAction>, 10> actionNames{{
    {"press", PageAction::press},
    {"pressDown", PageAction::pressDown},
    {"release", PageAction::release},
    {"toggle", PageAction::toggle},
    {"expand", PageAction::expand},
    {"type", PageAction::type},
    {"submit", PageAction::submit},
    {"increment", PageAction::increment},
    {"decrement", PageAction::decrement},
    {"select", PageAction::select},
}};

std::unexpected<std::string> wrong(std::string_view what) {
    return std::unexpected(std::string(what));
}

std::expected<bool, std::string> flag(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_boolean()) return wrong(std::string("no true or false \"") + name + "\"");
    return found->get<bool>();
}

std::expected<std::string, std::string> text(const json& object, const char* name, std::size_t maximumLength) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return wrong(std::string("no text \"") + name + "\"");
    auto value = found->get<std::string>();
    if (value.empty() || value.size() > maximumLength) return wrong(std::string("\"") + name + "\" has a wrong length");
    return value;
}

std::expected<PageMessage, std::string> decodeState(const json& object) {
    const auto visible = flag(object, "visible");
    if (!visible) return std::unexpected(visible.error());
    const auto dark = flag(object, "dark");
    if (!dark) return std::unexpected(dark.error());
    const auto reduceMotion = flag(object, "reduceMotion");
    if (!reduceMotion) return std::unexpected(reduceMotion.error());
    return PageState{*visible, *dark, *reduceMotion};
}

std::expected<PageMessage, std::string> decodeKey(const json& object) {
    auto key = text(object, "key", maximumKeyLength);
    if (!key) return std::unexpected(key.error());
    ui::KeyPress press{std::move(*key)};
    for (const auto& [name, field] :
         {std::pair{"ctrl", &press.ctrl}, {"shift", &press.shift}, {"alt", &press.alt}, {"meta", &press.meta}}) {
        const auto value = flag(object, name);
        if (!value) return std::unexpected(value.error());
        *field = *value;
    }
    return press;
}

std::expected<PageMessage, std::string> decodeInteraction(const json& object) {
    auto node = text(object, "node", maximumNodeIdLength);
    if (!node) return std::unexpected(node.error());
    const auto version = object.find("version");
    if (version == object.end() || !version->is_number_unsigned()) return wrong("no render version");
    const auto actionField = object.find("action");
    if (actionField == object.end() || !actionField->is_string()) return wrong("no action");
    const auto named =
        std::ranges::find(actionNames, actionField->get<std::string>(), &decltype(actionNames)::value_type::first);
    if (named == actionNames.end()) return wrong("an unknown action");

    PageInteraction interaction{std::move(*node), version->get<std::uint64_t>(), named->second, {}};
    const auto value = object.find("value");
    switch (interaction.action) {
        case PageAction::toggle:
        case PageAction::expand:
            if (value == object.end() || !value->is_boolean()) return wrong("a toggle without the value to set");
            interaction.value = value->get<bool>();
            break;
        case PageAction::type:
            if (value == object.end() || !value->is_string()) return wrong("typing without text");
            if (value->get_ref<const std::string&>().size() > maximumTypedTextLength)
                return wrong("typed text too long");
            interaction.value = value->get<std::string>();
            break;
        case PageAction::select:
            if (value == object.end() || !value->is_number_unsigned() ||
                value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                return wrong("a selection without an index");
            interaction.value = value->get<int>();
            break;
        default:
            if (value != object.end()) return wrong("a value this action does not take");
            break;
    }
    if (const auto edit = object.find("edit"); edit != object.end()) {
        const bool typed = interaction.action == PageAction::type || interaction.action == PageAction::submit;
        if (!typed || !edit->is_number_unsigned()) return wrong("an edit number where none belongs");
        interaction.edit = edit->get<std::uint64_t>();
    }
    return interaction;
}

}  // namespace

std::expected<PageMessage, std::string> decodePageMessage(std::string_view message) {
    const json object = json::parse(message, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return wrong("not a JSON object");
    const auto type = object.find("type");
    if (type == object.end() || !type->is_string()) return wrong("no message type");
    const auto& name = type->get_ref<const std::string&>();
    if (name == "state") return decodeState(object);
    if (name == "interaction") return decodeInteraction(object);
    if (name == "key") return decodeKey(object);
    return wrong("an unknown message type");
}

namespace {

std::string encodeShown(json message, std::uint64_t version, bool dark, const PageHead& head, std::uint64_t edit) {
    message["type"] = "body";
    message["version"] = version;
    message["dark"] = dark;
    if (edit != 0) message["edit"] = edit;
    if (!head.title.empty()) message["title"] = head.title;
    if (!head.icon.empty()) message["icon"] = head.icon;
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
    for (const auto& subtree : subtrees) changed.push_back(json{{"path", subtree.path}, {"html", subtree.html}});
    return encodeShown(json{{"subtrees", std::move(changed)}}, version, dark, head, edit);
}

std::string encodePageClipboard(std::string_view text) {
    return json{{"type", "clipboard"}, {"text", text}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tidewell::platform
