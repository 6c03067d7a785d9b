#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::localdeployment {

// What a real deployment lets a stored value hold. The demo account keeps to
// the same, so that nothing works here that a real deployment would refuse,
// and so that what one document costs every read of it stays bounded.
struct DocumentLimits final {
    static constexpr std::size_t maximumArrayValues = 8192;
    static constexpr std::size_t maximumObjectFields = 1024;
    // Counted as the document's compact JSON text.
    static constexpr std::size_t maximumDocumentBytes = 1 << 20;

    // Why a list of `values` values under `field` is too long, if it is.
    static std::optional<std::string> listOverLimit(std::string_view field, std::size_t values);
    // Why an object of `fields` fields under `field` has too many, if it has.
    static std::optional<std::string> objectOverLimit(std::string_view field, std::size_t fields);

    // The document's compact text, or why it goes over a limit: the field
    // and the limit. `document` names it in that text ("the blocklist
    // \"b1\"").
    static std::expected<std::string, std::string> encode(const nlohmann::json& value, std::string_view document);
};

}  // namespace tidewell::localdeployment
