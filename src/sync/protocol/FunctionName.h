#pragma once

#include "sync/protocol/Identifier.h"

namespace tidewell::sync {

// The name of an exported function of a module; it obeys the identifier rule.
class FunctionName final : public CheckedText<FunctionName, check_valid_identifier> {
public:
    static FunctionName default_export() { return FunctionName("default"); }
    bool is_default_export() const { return as_str() == "default"; }

private:
    friend CheckedText;
    using CheckedText::CheckedText;
};

}  // namespace tidewell::sync
