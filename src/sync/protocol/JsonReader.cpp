#include "sync/protocol/JsonReader.h"

#include "sync/protocol/DiagnosticWriter.h"

namespace tidewell::sync {

namespace {

std::string describe(const Json& found) {
    switch (found.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return found.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(found.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(found.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: {
        std::string text = "floating point `";
        append_float(text, found.get<double>());
        return text + "`";
    }
    case Json::value_t::string: {
        std::string text = "string ";
        append_quoted(text, found.get_ref<const std::string&>());
        return text;
    }
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary:
    case Json::value_t::discarded: break;
    }
    return "bytes";
}

}  // namespace

ProtocolError invalid_type(const Json& found, std::string_view expected) {
    return {"invalid type: " + describe(found) + ", expected " + std::string(expected)};
}

ProtocolError invalid_value(const Json& found, std::string_view expected) {
    return {"invalid value: " + describe(found) + ", expected " + std::string(expected)};
}

ProtocolError missing_field(std::string_view key) { return {"missing field `" + std::string(key) + "`"}; }

ProtocolError duplicate_field(std::string_view key) { return {"duplicate field `" + std::string(key) + "`"}; }

ProtocolError unknown_variant(std::string_view found, std::initializer_list<std::string_view> expected) {
    std::string message = "unknown variant ";
    append_quoted(message, found);
    message += ", expected one of ";
    bool first = true;
    for (const auto name : expected) {
        if (!first) message += ", ";
        first = false;
        message += '`';
        message += name;
        message += '`';
    }
    return {std::move(message)};
}

}  // namespace tidewell::sync
