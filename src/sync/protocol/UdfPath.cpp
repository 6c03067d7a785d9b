/*
 * Parses, prints and converts function paths between their written form and the canonical form,
 * which has the ".js" module and an explicit function. canonicalize fills in what is missing,
 * assume_canonicalized only checks for it, and strip goes back to the short form.
 */
#include "sync/protocol/UdfPath.h"

namespace tidewell::sync {

ProtocolResult<UdfPath> UdfPath::from_str(std::string_view text) {
    // With no colon, rfind gives npos and substr(0, npos) keeps the whole text as the module. With
    // "a/b:c:d", the module is "a/b:c" and the function is "d".
    const auto colon = text.rfind(':');
    auto module = ModulePath::from_str(text.substr(0, colon));
    if (!module) return pass_error(module);
    if (colon == std::string_view::npos) return UdfPath{std::move(*module), std::nullopt};
    auto function = FunctionName::from_str(text.substr(colon + 1));
    if (!function) return pass_error(function);
    return UdfPath{std::move(*module), std::move(*function)};
}

CanonicalizedUdfPath UdfPath::canonicalize() const {
    return {module.canonicalize(), function.value_or(FunctionName::default_export())};
}

ProtocolResult<CanonicalizedUdfPath> UdfPath::assume_canonicalized() const {
    auto canonical_module = module.assume_canonicalized();
    if (!canonical_module) return pass_error(canonical_module);
    if (!function) return protocol_error("Missing explicit ':default' function");
    return CanonicalizedUdfPath{std::move(*canonical_module), *function};
}

std::string UdfPath::into_string() const {
    if (!function) return module.as_str();
    return module.as_str() + ":" + function->as_str();
}

ProtocolResult<CanonicalizedUdfPath> CanonicalizedUdfPath::from_str(std::string_view text) {
    auto path = UdfPath::from_str(text);
    if (!path) return pass_error(path);
    return path->canonicalize();
}

UdfPath CanonicalizedUdfPath::strip() const {
    std::optional<FunctionName> short_function;
    if (!function.is_default_export()) short_function = function;
    return {module.strip(), std::move(short_function)};
}

std::string CanonicalizedUdfPath::into_string() const {
    return module.as_str() + ":" + function.as_str();
}

}  // namespace tidewell::sync
