/*
 * Loads a JSON object of build settings into a map of scalar values. fromJsonFile reads the whole
 * file, parses it with the depth-limited parser and keeps each member that infoValue can convert.
 * main builds the running program's dictionary once, in a function-local static, from the
 * Info.json file in the executable's folder.
 */
#include "platform/foundation/InfoDictionary.h"

#include "platform/foundation/JsonText.h"

#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

namespace tidewell::platform {
namespace {

std::optional<InfoValue> infoValue(const nlohmann::json& json) {
    if (json.is_string()) return json.get<std::string>();
    if (json.is_boolean()) return json.get<bool>();
    // An unsigned number fits the signed type only up to 2^63 - 1; a larger one, such as
    // 18446744073709551615, falls through to the double case below.
    if (json.is_number_unsigned() &&
        json.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(json.get<std::uint64_t>());
    }
    if (json.is_number_integer() && !json.is_number_unsigned()) return json.get<std::int64_t>();
    if (json.is_number()) return json.get<double>();
    return std::nullopt;
}

}  // namespace

std::optional<InfoDictionary> InfoDictionary::fromJsonFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    // Only a stream failure while copying counts here; an empty file still goes on to the parser.
    if (file.bad()) return std::nullopt;
    const auto json = parseJsonText(text.str());
    if (!json || !json->is_object()) return std::nullopt;
    std::map<std::string, InfoValue, std::less<>> entries;
    for (const auto& [key, member] : json->items()) {
        if (auto value = infoValue(member)) entries.emplace(key, std::move(*value));
    }
    return InfoDictionary{std::move(entries)};
}

const InfoDictionary& InfoDictionary::main() {
    static const InfoDictionary dictionary = [] {
        std::error_code error;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
        // When the executable's path cannot be read, the result is an empty dictionary rather than
        // a failure.
        if (error) return InfoDictionary{};
        return fromJsonFile(program.parent_path() / "Info.json").value_or(InfoDictionary{});
    }();
    return dictionary;
}

}  // namespace tidewell::platform
