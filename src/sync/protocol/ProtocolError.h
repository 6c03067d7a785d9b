#pragma once

#include <expected>
#include <string>

namespace tidewell::sync {

// The failure of a protocol conversion: the text that says what is wrong.
struct ProtocolError {
    std::string message;

    friend bool operator==(const ProtocolError&, const ProtocolError&) = default;
};

template <class T>
using ProtocolResult = std::expected<T, ProtocolError>;

inline std::unexpected<ProtocolError> protocol_error(std::string message) {
    return std::unexpected(ProtocolError{std::move(message)});
}

// Passes on the error of a step that failed.
template <class T>
std::unexpected<ProtocolError> pass_error(const ProtocolResult<T>& failed) {
    return std::unexpected(failed.error());
}

}  // namespace tidewell::sync
