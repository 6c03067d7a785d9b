#pragma once

#include "sync/protocol/CheckedText.h"

namespace tidewell::sync {

// 1 to 64 bytes of ASCII letters, digits and "_", not starting with a digit
// and not made of "_" alone.
ProtocolResult<void> check_valid_identifier(std::string_view text);
bool is_valid_identifier(std::string_view text);

class Identifier final : public CheckedText<Identifier, check_valid_identifier> {
public:
    // The smallest valid identifier.
    static Identifier min() { return Identifier("A"); }

private:
    friend CheckedText;
    using CheckedText::CheckedText;
};

}  // namespace tidewell::sync
