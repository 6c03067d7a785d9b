/*
 * Converts the per-blocklist application selections to and from the selections file's JSON text.
 * Encoding builds one JSON record per application with jsonFromApp and dumps the whole object
 * indented. Decoding runs the platform JSON decoder over SelectionFile, helped by the JsonDecoding
 * specializations below for dates, base64 bookmark data, launches and objects keyed by blocklist
 * id. The launchMembers table drives both the writing and the reading of a launch's members, so
 * adding a member there changes both at once.
 */
#include "blocking/apps/MacAppBlockingSelectionFile.h"

#include "platform/foundation/Base64.h"
#include "platform/foundation/Iso8601DateText.h"
#include "platform/foundation/JsonDecoder.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace tidewell {

namespace {

// Lets the decoder parse a string member as an ISO 8601 instant; see its JsonDecoding
// specialization.
struct Iso8601Date {
    platform::Instant instant;
};

// Lets the decoder read a string member as base64 bytes.
struct Base64Data {
    platform::Data bytes;
};

// What a chosen application's entry named to start it. Only a memory of the
// entry: a member this reader cannot make sense of is dropped rather than
// costing the user every selection in the file.
struct StoredLaunch {
    std::optional<DesktopEntryLaunch> launch;
};

// Key of the launch member, shared by the writer and the reader.
constexpr std::string_view launchKey = "desktopEntryLaunch";

// Its members by key, in the order written.
constexpr std::array<std::pair<std::string_view, std::optional<std::string> DesktopEntryLaunch::*>, 5> launchMembers{{
    {"exec", &DesktopEntryLaunch::exec},
    {"flatpak", &DesktopEntryLaunch::flatpak},
    {"snapInstanceName", &DesktopEntryLaunch::snapInstanceName},
    {"tryExec", &DesktopEntryLaunch::tryExec},
    {"workingFolder", &DesktopEntryLaunch::workingFolder},
}};

struct StoredApp {
    MacBlockedApp app;

    // A missing required member, a bad date or bad base64 fails the decode of the whole file. A
    // launch that cannot be read becomes no launch through and_then instead.
    static StoredApp fromJsonObject(platform::JsonObjectDecoder& object) {
        return {{
            .bundleIdentifier = object.required<std::string>("bundleIdentifier"),
            .displayName = object.required<std::string>("displayName"),
            .appPath = object.optional<std::string>("appPath"),
            .bookmarkData = object.optional<Base64Data>("bookmarkData").transform([](Base64Data&& data) {
                // Moves the bytes out of the wrapper instead of copying them.
                return std::move(data.bytes);
            }),
            .addedAt = object.required<Iso8601Date>("addedAt").instant,
            .launch = object.optional<StoredLaunch>(launchKey).and_then(&StoredLaunch::launch),
        }};
    }
};

// A JSON object whose members are all one kind of value.
template <class T>
struct Members {
    std::map<std::string, T, std::less<>> byKey;
};

struct SelectionFile {
    Members<std::vector<StoredApp>> blocklists;

    // Without a "blocklists" object the whole file fails to decode.
    static SelectionFile fromJsonObject(platform::JsonObjectDecoder& object) {
        return {object.required<Members<std::vector<StoredApp>>>("blocklists")};
    }
};

// Members without a value are left out, not written as null. addedAt is floored to whole seconds,
// so an instant read back can be up to a second earlier than the one stored.
nlohmann::json jsonFromApp(const MacBlockedApp& app) {
    nlohmann::json record = {
        {"bundleIdentifier", app.bundleIdentifier},
        {"displayName", app.displayName},
        {"addedAt", platform::iso8601DateText(std::chrono::floor<std::chrono::seconds>(app.addedAt))},
    };
    if (app.appPath) record["appPath"] = *app.appPath;
    if (app.bookmarkData) record["bookmarkData"] = platform::encodeBase64(*app.bookmarkData);
    if (app.launch) {
        // The launch object is written even when all its members are empty, as {}.
        auto& launch = record[launchKey] = nlohmann::json::object();
        for (const auto& [key, member] : launchMembers)
            if (const auto& value = (*app.launch).*member) launch[key] = *value;
    }
    return record;
}

}  // namespace

}  // namespace tidewell

namespace tidewell::platform {

template <>
struct JsonDecoding<Iso8601Date> {
    static Decoded<Iso8601Date> decode(const nlohmann::json& value, const CodingPath& path) {
        auto text = JsonDecoding<std::string>::decode(value, path);
        // A non-string value fails with the string decoder's own error before any date parsing.
        if (!text) return std::unexpected(std::move(text.error()));
        const auto instant = instantFromIso8601DateText(*text);
        if (!instant) return std::unexpected(dataCorruptedError(path, "Expected date string to be ISO8601-formatted."));
        return Iso8601Date{*instant};
    }
};

template <>
struct JsonDecoding<Base64Data> {
    static Decoded<Base64Data> decode(const nlohmann::json& value, const CodingPath& path) {
        auto text = JsonDecoding<std::string>::decode(value, path);
        // A non-string value fails with the string decoder's error before base64 is tried.
        if (!text) return std::unexpected(std::move(text.error()));
        auto bytes = decodeBase64(*text);
        if (!bytes) return std::unexpected(dataCorruptedError(path, "Encountered Data is not valid Base64."));
        return Base64Data{std::move(*bytes)};
    }
};

template <>
struct JsonDecoding<StoredLaunch> {
    static Decoded<StoredLaunch> decode(const nlohmann::json& value, const CodingPath&) {
        // Never an error: anything but an object, or any listed member that is not a string, gives
        // no launch at all. Keys outside launchMembers are ignored.
        if (!value.is_object()) return StoredLaunch{};
        DesktopEntryLaunch launch;
        for (const auto& [key, member] : launchMembers) {
            const auto found = value.find(key);
            if (found == value.end()) continue;
            if (!found->is_string()) return StoredLaunch{};
            launch.*member = found->template get<std::string>();
        }
        return StoredLaunch{std::move(launch)};
    }
};

template <class T>
struct JsonDecoding<Members<T>> {
    static Decoded<Members<T>> decode(const nlohmann::json& value, const CodingPath& path) {
        if (!value.is_object()) return std::unexpected(typeMismatchError(path, "an object", value));
        Members<T> members;
        for (const auto& [key, member] : value.items()) {
            // The key is appended to the coding path so that an error names where it occurred; the
            // first failing member aborts the whole object.
            auto decoded = decodeValue<T>(member, path.appending(key));
            if (!decoded) return std::unexpected(std::move(decoded.error()));
            members.byKey.emplace(key, std::move(*decoded));
        }
        return members;
    }
};

}  // namespace tidewell::platform

namespace tidewell::MacAppBlockingSelectionFile {

std::expected<std::string, platform::StorageError> encode(const SelectionsByBlocklistId& selections) {
    // An empty selections map still writes "blocklists" as an empty object.
    nlohmann::json blocklists = nlohmann::json::object();
    for (const auto& [blocklistId, apps] : selections) {
        auto& records = blocklists[blocklistId] = nlohmann::json::array();
        for (const auto& app : apps) records.push_back(jsonFromApp(app));
    }
    const nlohmann::json file = {{"blocklists", std::move(blocklists)}};
    try {
        return file.dump(2) + "\n";
    } catch (const nlohmann::json::type_error& error) {
        // Text that is not valid UTF-8 cannot be written as JSON.
        return std::unexpected(platform::StorageError{error.what()});
    }
}

std::expected<SelectionsByBlocklistId, std::string> decode(std::string_view text) {
    auto file = platform::decodeJsonText<SelectionFile>(text);
    if (!file) return std::unexpected(file.error().description());
    SelectionsByBlocklistId selections;
    for (auto& [blocklistId, storedApps] : file->blocklists.byKey) {
        // A blocklist stored with an empty array still gets its key, holding an empty list.
        auto& apps = selections[blocklistId];
        for (auto& stored : storedApps) apps.push_back(std::move(stored.app));
    }
    return selections;
}

}  // namespace tidewell::MacAppBlockingSelectionFile
