/*
 * Checks a JSON value against the counts and the size in DocumentLimits, and gives back either its
 * compact text or a sentence that names where it goes over. encode first walks the value through
 * firstOverLimit, which asks listOverLimit and objectOverLimit at every array and object on the
 * way down. Only then does it dump the value and compare the byte count. For a text that is too
 * long, largestField names the top-level member whose own text is longest.
 */
#include "DocumentLimits.h"

#include "platform/foundation/TerminalText.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tidewell::localdeployment {

namespace {

// The first limit that the value, at `field` in its document, goes over. The
// values a stored document holds nest only as deep as a parsed text may, so
// the recursion stays shallow.
std::optional<std::string> firstOverLimit(const nlohmann::json& value, const std::string& field) {
    // A list is counted before its items are walked, so a list that is too long is reported even
    // when an item inside it also goes over; its items keep the list's field name.
    if (value.is_array()) {
        if (auto over = DocumentLimits::listOverLimit(field, value.size())) return over;
        for (const nlohmann::json& item : value) {
            if (auto over = firstOverLimit(item, field)) return over;
        }
    } else if (value.is_object()) {
        if (auto over = DocumentLimits::objectOverLimit(field, value.size())) return over;
        for (const auto& [key, item] : value.items()) {
            // A member is reported under its own key, passed through quotedForTerminal, and lists
            // below it take that name.
            if (auto over = firstOverLimit(item, platform::quotedForTerminal(key))) return over;
        }
    }
    return std::nullopt;
}

// The field that takes the most of an object's text.
std::string largestField(const nlohmann::json& document) {
    std::string largest;
    std::size_t largestBytes = 0;
    for (const auto& [key, value] : document.items()) {
        const std::size_t bytes = value.dump().size();
        // The comparison is strict, so among members of equal size the first in iteration order
        // wins; an object with no members gives an empty name.
        if (bytes <= largestBytes) continue;
        largest = key;
        largestBytes = bytes;
    }
    return largest;
}

}  // namespace

std::optional<std::string> DocumentLimits::listOverLimit(std::string_view field, std::size_t values) {
    if (values <= maximumArrayValues) return std::nullopt;
    return fmt::format("{} holds {} values; a list holds at most {}", field, values, maximumArrayValues);
}

std::optional<std::string> DocumentLimits::objectOverLimit(std::string_view field, std::size_t fields) {
    if (fields <= maximumObjectFields) return std::nullopt;
    return fmt::format("{} has {} fields; an object has at most {}", field, fields, maximumObjectFields);
}

std::expected<std::string, std::string> DocumentLimits::encode(const nlohmann::json& value, std::string_view document) {
    // Counts are checked before any dump, so a value with, say, 9000 items in one list is refused
    // by name without building its text.
    if (auto over = firstOverLimit(value, "the document"))
        return std::unexpected(fmt::format("in {}, {}", document, *over));
    std::string text = value.dump();
    // 1 << 20 is 1,048,576 bytes: a text of exactly that length passes, and one byte more fails.
    if (text.size() > maximumDocumentBytes) {
        return std::unexpected(fmt::format("{} makes {} {} bytes long; a document is at most {} bytes (1 MiB)",
                                           platform::quotedForTerminal(largestField(value)), document, text.size(),
                                           maximumDocumentBytes));
    }
    return text;
}

}  // namespace tidewell::localdeployment
