/*
 * Keeps user defaults as one JSON object that mirrors a file. The constructor reads the file
 * through OwnedFile with parseDefaults, and value converts a stored member at each lookup. apply
 * builds a changed copy and writes the copy's text, and only after that write succeeds does it
 * replace values_. A write blocker from the read makes every apply fail.
 */
#include "platform/foundation/JsonFileUserDefaults.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/JsonText.h"

namespace tidewell::platform {

namespace {

constexpr const char* dataKey = "$data";

nlohmann::json jsonFromValue(const UserDefaultsValue& value) {
    return std::visit(
        [](const auto& held) -> nlohmann::json {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, Data>) {
                return {{dataKey, encodeBase64(held)}};
            } else {
                return held;
            }
        },
        value);
}

std::optional<UserDefaultsValue> valueFromJson(const nlohmann::json& json) {
    if (json.is_boolean()) return json.get<bool>();
    if (json.is_number_float()) return json.get<double>();
    if (json.is_number_integer()) {
        // Above the signed range the number keeps its value as a double.
        if (json.is_number_unsigned() && json.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            return json.get<double>();
        return json.get<std::int64_t>();
    }
    if (json.is_string()) return json.get<std::string>();
    // Only an object whose single member is the string "$data" counts as data. Undecodable base64,
    // or any other object, gives no value, and that member is still carried unchanged into later
    // writes.
    if (json.is_object() && json.size() == 1 && json.contains(dataKey) && json[dataKey].is_string()) {
        if (auto bytes = decodeBase64(json[dataKey].get_ref<const std::string&>())) return std::move(*bytes);
    }
    return std::nullopt;
}

std::expected<nlohmann::json, std::string> parseDefaults(std::string_view text) {
    auto parsed = parseJsonText(text);
    if (!parsed) return std::unexpected("not JSON");
    if (!parsed->is_object()) return std::unexpected("not a JSON object");
    return std::move(*parsed);
}

}  // namespace

JsonFileUserDefaults::JsonFileUserDefaults(std::filesystem::path file, std::chrono::system_clock::time_point now,
                                           const Logger& logger)
    : file_(std::move(file)) {
    auto contents = file_.readKeepingUnreadable<nlohmann::json>(parseDefaults, now, logger);
    // With no value, values_ keeps its empty object.
    if (contents.value) values_ = std::move(*contents.value);
    keptUnreadableFile_ = std::move(contents.writeBlocker);
}

std::optional<std::filesystem::path> JsonFileUserDefaults::defaultFileURL(const StandardDirectories& directories) {
    const auto folder = directories.preferences();
    if (!folder) return std::nullopt;
    return *folder / "Tidewell" / "UserDefaults.json";
}

std::optional<UserDefaultsValue> JsonFileUserDefaults::value(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return valueFromJson(*found);
}

std::expected<void, StorageError> JsonFileUserDefaults::apply(const std::vector<UserDefaultsChange>& changes) {
    // The unreadable file could not be set aside, so writing would replace it; every change is
    // refused with the stored error.
    if (keptUnreadableFile_) return std::unexpected(*keptUnreadableFile_);
    // Changes go to a copy so that a failed dump or write leaves values_ as it was.
    nlohmann::json updated = values_;
    for (const auto& change : changes) {
        if (change.value) {
            updated[change.key] = jsonFromValue(*change.value);
        } else {
            // Erasing a key that is not present does nothing.
            updated.erase(change.key);
        }
    }
    std::string text;
    try {
        text = updated.dump(2) + "\n";
    } catch (const nlohmann::json::type_error& error) {
        return std::unexpected(StorageError{error.what()});  // a text that is not UTF-8
    }
    if (auto written = file_.write(text); !written) return written;
    values_ = std::move(updated);
    return {};
}

}  // namespace tidewell::platform
