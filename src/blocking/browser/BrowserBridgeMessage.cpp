/*
 * Converts bridge messages to and from JSON text, and screens incoming frames. Decoding parses the
 * text, then reads "type" and only the keys that type needs. Any field error recorded by the
 * decoder overrides the message that was built. Encoding writes the same keys back, so a message
 * survives a round trip. receivedBrowserBridgeMessage ties this to native messaging frames,
 * refusing oversize or undecodable ones and logging them with the sender's name. The two
 * predicates split messages into app requests and extension answers, and hello belongs to neither.
 */
#include "blocking/browser/BrowserBridgeMessage.h"

#include "platform/foundation/JsonDecoder.h"
#include "platform/foundation/Overloaded.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tidewell {
namespace {

using nlohmann::json;
using platform::JsonObjectDecoder;

// Field failures are not checked here. The caller consults the decoder's error afterwards, so what
// this returns is used only when every field read succeeded.
std::expected<BrowserBridgeMessage, std::string> decodeObject(JsonObjectDecoder& object) {
    // The id is read lazily, only for types that carry one; hello has none.
    const auto id = [&] { return object.required<std::uint64_t>("id"); };
    const auto text = [&](std::string_view key) { return object.required<std::string>(key); };
    const auto type = text("type");
    if (type == "hello") return BrowserBridgeHello{text("browser")};
    if (type == "getActiveTab") return BrowserBridgeGetActiveTab{id()};
    if (type == "setTabURL") {
        // Tab ids are signed 64-bit values, while request ids are unsigned.
        return BrowserBridgeSetTabURL{id(), object.required<std::int64_t>("tabId"), text("expectedUrl"), text("url")};
    }
    if (type == "blockNavigations") {
        return BrowserBridgeBlockNavigations{
            id(), text("blockedPage"), object.required<std::vector<BrowserBridgeNavigationRedirect>>("redirects")};
    }
    if (type == "activeTab") {
        BrowserBridgeActiveTab answer{id(), std::nullopt};
        // A tab is present only when "tabId" is, and then "url" is required too. This matches the
        // encoder, which writes both keys or neither.
        if (object.contains("tabId"))
            answer.tab = BrowserBridgeTab{object.required<std::int64_t>("tabId"), text("url")};
        return answer;
    }
    if (type == "tabURLSet") return BrowserBridgeTabURLSet{id()};
    if (type == "navigationsBlocked") return BrowserBridgeNavigationsBlocked{id()};
    if (type == "failure") return BrowserBridgeFailure{id(), text("message")};
    // If "type" itself was missing or not a string, the decoder's error for that field wins over
    // this message at the check below.
    return std::unexpected(fmt::format("unknown type \"{}\"", type));
}

}  // namespace

// Both keys of a redirect are required.
BrowserBridgeNavigationRedirect BrowserBridgeNavigationRedirect::fromJsonObject(JsonObjectDecoder& object) {
    return {object.required<std::string>("domain"), object.required<std::string>("url")};
}

std::expected<BrowserBridgeMessage, std::string> decodeBrowserBridgeMessage(std::string_view text) {
    // With no callback and exceptions turned off, invalid text yields a discarded value instead of
    // throwing.
    const auto object = json::parse(text, nullptr, false);
    if (object.is_discarded()) return std::unexpected("not JSON");
    if (!object.is_object()) return std::unexpected("not a JSON object");
    const platform::CodingPath path;
    JsonObjectDecoder fields(object, path);
    auto message = decodeObject(fields);
    // The first field that fails is the reason, whatever the rest made of the message.
    if (fields.error()) return std::unexpected(fields.error()->description());
    return message;
}

// Every alternative has a case, requests and answers alike. Key names match the ones decodeObject
// reads.
std::string encodeBrowserBridgeMessage(const BrowserBridgeMessage& message) {
    const auto object =
        std::visit(platform::Overloaded{
                       [](const BrowserBridgeHello& hello) {
                           return json{{"type", "hello"}, {"browser", hello.browser}};
                       },
                       [](const BrowserBridgeGetActiveTab& request) {
                           return json{{"type", "getActiveTab"}, {"id", request.id}};
                       },
                       [](const BrowserBridgeSetTabURL& request) {
                           return json{{"type", "setTabURL"},
                                       {"id", request.id},
                                       {"tabId", request.tabId},
                                       {"expectedUrl", request.expectedURL},
                                       {"url", request.url}};
                       },
                       [](const BrowserBridgeBlockNavigations& request) {
                           auto redirects = json::array();
                           for (const auto& redirect : request.redirects)
                               redirects.push_back({{"domain", redirect.domain}, {"url", redirect.url}});
                           return json{{"type", "blockNavigations"},
                                       {"id", request.id},
                                       {"blockedPage", request.blockedPage},
                                       {"redirects", std::move(redirects)}};
                       },
                       [](const BrowserBridgeActiveTab& answer) {
                           // An answer without a tab omits both keys, which the decoder reads back
                           // as no tab.
                           json reply{{"type", "activeTab"}, {"id", answer.id}};
                           if (answer.tab) {
                               reply["tabId"] = answer.tab->tabId;
                               reply["url"] = answer.tab->url;
                           }
                           return reply;
                       },
                       [](const BrowserBridgeTabURLSet& answer) {
                           return json{{"type", "tabURLSet"}, {"id", answer.id}};
                       },
                       [](const BrowserBridgeNavigationsBlocked& answer) {
                           return json{{"type", "navigationsBlocked"}, {"id", answer.id}};
                       },
                       [](const BrowserBridgeFailure& failure) {
                           return json{{"type", "failure"}, {"id", failure.id}, {"message", failure.message}};
                       },
                   },
                   message);
    // Replacement characters keep a tab URL with broken UTF-8 from ending the bridge.
    return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Neither refusal records the frame's content, only its size or its sender. A refused frame yields
// nothing, and the caller moves on to the next frame.
std::optional<BrowserBridgeMessage> receivedBrowserBridgeMessage(const NativeMessageReader::Item& frame,
                                                                 std::string_view sender,
                                                                 platform::RefusalLog& refusals) {
    // An oversize frame is refused by its length alone and is never decoded.
    if (const auto* oversize = std::get_if<NativeMessageReader::Oversize>(&frame)) {
        refusals.refused("an oversize message", fmt::format("of {} bytes from {}", oversize->length, sender));
        return std::nullopt;
    }
    auto message = decodeBrowserBridgeMessage(std::get<std::string>(frame));
    if (!message) {
        refusals.refused("a malformed message", fmt::format("from {}", sender));
        return std::nullopt;
    }
    return std::move(*message);
}

// Hello is left out here and in isBrowserBridgeAnswer; the server handles it only as a host's
// first message.
bool isBrowserBridgeRequest(const BrowserBridgeMessage& message) {
    return std::holds_alternative<BrowserBridgeGetActiveTab>(message) ||
           std::holds_alternative<BrowserBridgeSetTabURL>(message) ||
           std::holds_alternative<BrowserBridgeBlockNavigations>(message);
}

bool isBrowserBridgeAnswer(const BrowserBridgeMessage& message) {
    return std::holds_alternative<BrowserBridgeActiveTab>(message) ||
           std::holds_alternative<BrowserBridgeTabURLSet>(message) ||
           std::holds_alternative<BrowserBridgeNavigationsBlocked>(message) ||
           std::holds_alternative<BrowserBridgeFailure>(message);
}

}  // namespace tidewell
