#pragma once

#include <expected>
#include <string>

namespace tidewell::platform {

// Why a value could not be decoded, and where in the document.
struct DecodingError {
    enum class Kind {
        keyNotFound,    // a required key is missing
        valueNotFound,  // a required value is null
        typeMismatch,   // the JSON type is not the one expected
        dataCorrupted,  // the right type with an unusable value, or text that is not JSON
    };

    Kind kind = Kind::dataCorrupted;
    std::string codingPath;  // "[2].repeatOn[0]"; empty at the top level
    std::string detail;

    std::string description() const;

    bool operator==(const DecodingError&) const = default;
};

template <class T>
using Decoded = std::expected<T, DecodingError>;

}  // namespace tidewell::platform
