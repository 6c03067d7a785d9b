#include "blocking/browser/BrowserBridgeMessage.h"

#include "platform/foundation/Overloaded.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tidewell {
namespace {

using nlohmann::json;

struct Malformed {
    std::string reason;
};

const json& field(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) throw Malformed{fmt::format("no \"{}\"", key)};
    return *found;
}

std::uint64_t requestId(const json& object) {
    const auto& id = field(object, "id");
    if (!id.is_number_unsigned()) throw Malformed{"\"id\" is not a whole number"};
    return id.get<std::uint64_t>();
}

std::int64_t tabId(const json& object) {
    const auto& id = field(object, "tabId");
    if (!id.is_number_integer()) throw Malformed{"\"tabId\" is not a whole number"};
    return id.get<std::int64_t>();
}

std::string text(const json& object, const char* key) {
    const auto& value = field(object, key);
    if (!value.is_string()) throw Malformed{fmt::format("\"{}\" is not a text", key)};
    return value.get<std::string>();
}

std::vector<BrowserBridgeNavigationRedirect> redirects(const json& object) {
    const auto& list = field(object, "redirects");
    if (!list.is_array()) throw Malformed{"\"redirects\" is not a list"};
    std::vector<BrowserBridgeNavigationRedirect> result;
    for (const auto& redirect : list) {
        if (!redirect.is_object()) throw Malformed{"a redirect is not an object"};
        result.push_back({text(redirect, "domain"), text(redirect, "url")});
    }
    return result;
}

BrowserBridgeMessage decodeObject(const json& object) {
    const auto type = text(object, "type");
    if (type == "hello") return BrowserBridgeHello{text(object, "browser")};
    if (type == "getActiveTab") return BrowserBridgeGetActiveTab{requestId(object)};
    if (type == "setTabURL") {
        return BrowserBridgeSetTabURL{requestId(object), tabId(object), text(object, "expectedUrl"),
                                      text(object, "url")};
    }
    if (type == "blockNavigations") {
        return BrowserBridgeBlockNavigations{requestId(object), text(object, "blockedPage"), redirects(object)};
    }
    if (type == "activeTab") {
        BrowserBridgeActiveTab answer{requestId(object), std::nullopt};
        if (object.contains("tabId")) answer.tab = BrowserBridgeTab{tabId(object), text(object, "url")};
        return answer;
    }
    if (type == "tabURLSet") return BrowserBridgeTabURLSet{requestId(object)};
    if (type == "navigationsBlocked") return BrowserBridgeNavigationsBlocked{requestId(object)};
    if (type == "failure") return BrowserBridgeFailure{requestId(object), text(object, "message")};
    throw Malformed{fmt::format("unknown type \"{}\"", type)};
}

}  // namespace

std::expected<BrowserBridgeMessage, std::string> decodeBrowserBridgeMessage(std::string_view text) {
    const auto object = json::parse(text, nullptr, false);
    if (object.is_discarded()) return std::unexpected("not JSON");
    if (!object.is_object()) return std::unexpected("not a JSON object");
    try {
        return decodeObject(object);
    } catch (const Malformed& malformed) {
        return std::unexpected(malformed.reason);
    }
}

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

std::optional<BrowserBridgeMessage> receivedBrowserBridgeMessage(const NativeMessageReader::Item& frame,
                                                                 std::string_view sender,
                                                                 platform::RefusalLog& refusals) {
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
