#pragma once

#include "sync/protocol/FunctionName.h"
#include "sync/protocol/ModulePath.h"

#include <optional>
#include <string>
#include <string_view>

namespace tidewell::sync {

struct CanonicalizedUdfPath;

// The path of a backend function: a module path, ":" and a function name;
// without the function the module's default export is meant.
struct UdfPath {
    ModulePath module;
    std::optional<FunctionName> function;

    // Splits at the last ":".
    static ProtocolResult<UdfPath> from_str(std::string_view text);

    CanonicalizedUdfPath canonicalize() const;
    // Checks, instead of completing, that the path is already canonical.
    ProtocolResult<CanonicalizedUdfPath> assume_canonicalized() const;

    // The text as parsed: no ".js" added, no ":default" supplied.
    std::string into_string() const;

    friend bool operator==(const UdfPath&, const UdfPath&) = default;
};

// A function path with the module's ".js" and an explicit function name.
struct CanonicalizedUdfPath {
    CanonicalizedModulePath module;
    FunctionName function;

    static ProtocolResult<CanonicalizedUdfPath> from_str(std::string_view text);

    // The short form: without ".js", and without the function when it is the
    // default export.
    UdfPath strip() const;

    std::string into_string() const;

    friend bool operator==(const CanonicalizedUdfPath&, const CanonicalizedUdfPath&) = default;
};

}  // namespace tidewell::sync
