#pragma once

#include "sync/protocol/CheckedText.h"
#include "sync/protocol/FunctionName.h"

namespace tidewell::sync {

// At most 64 bytes of ASCII letters, digits, "_" and ".", with at least one
// letter or digit.
ProtocolResult<void> check_valid_path_component(std::string_view text);

class PathComponent final : public CheckedText<PathComponent, check_valid_path_component> {
public:
    // Every function name is a valid path component.
    static PathComponent from(const FunctionName& name) { return PathComponent(name.as_str()); }

private:
    friend CheckedText;
    using CheckedText::CheckedText;
};

}  // namespace tidewell::sync
