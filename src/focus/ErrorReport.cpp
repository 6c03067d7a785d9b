/*
 * Turns a caught exception into an ErrorReport and formats it as technical detail text. A
 * ReportableError supplies its own report, and every other kind is bridged through the sync
 * client's visitor. A bridged report takes its type name from the demangled type of the exception
 * being handled at the time and repeats that name as its domain, except for decoding errors, which
 * take the Cocoa domain. errorDetail and messageWithDetail both build on errorReport.
 */
#include "focus/ErrorReport.h"

#include "platform/foundation/Overloaded.h"
#include "sync/client/app/ErrorDescription.h"

#include <fmt/format.h>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace tidewell {

namespace {

// The platform's coder errors: a missing key is "value not found", every
// other decoding failure "read corrupt".
constexpr std::int64_t coderReadCorruptError = 4864;
constexpr std::int64_t coderValueNotFoundError = 4865;

// Demangles through the Itanium ABI. The buffer it allocates is freed by the unique_ptr, and when
// demangling fails the raw mangled name is kept.
std::string demangledName(const std::type_info* type) {
    if (type == nullptr) return "unknown";
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                           &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

ErrorReport bridged(std::string description, std::string localizedDescription, std::int64_t code) {
    std::string typeName = demangledName(abi::__cxa_current_exception_type());
    return {typeName, std::move(description), std::move(localizedDescription), typeName, code, {}};
}

ErrorReport reportOf(const std::exception_ptr& error) {
    try {
        // Rethrowing lets a ReportableError be recognised by its type; any other type falls
        // through to the bridging below.
        std::rethrow_exception(error);
    } catch (const ReportableError& reportable) {
        return reportable.errorReport();
    } catch (...) {}
    const std::string localized = sync::localizedDescription(error);
    return sync::visitThrownError(
        error, platform::Overloaded{
                   [&](const sync::ClientError& clientError) {
                       // The code is the index of the client error's alternative, so reordering
                       // that variant changes the reported codes.
                       return bridged(clientError.debug_text(), localized,
                                      static_cast<std::int64_t>(clientError.error.index()));
                   },
                   [&](const platform::DecodingError& decodingError) {
                       ErrorReport report = bridged(decodingError.description(), localized, 0);
                       report.domain = cocoaErrorDomain;
                       report.code = decodingError.kind == platform::DecodingError::Kind::keyNotFound
                                         ? coderValueNotFoundError
                                         : coderReadCorruptError;
                       // Lists the user-information keys the platform's coder errors carry;
                       // errorDetail sorts them before printing.
                       report.userInfoKeys = {"NSCodingPath", "NSDebugDescription"};
                       return report;
                   },
                   [&](const std::exception& exception) { return bridged(exception.what(), localized, 1); },
                   [&](sync::UnknownError) { return bridged("unknown error", localized, 1); },
               });
}

}  // namespace

ErrorReport errorReport(const std::exception_ptr& error) {
    // A null pointer is bridged directly with description "no error", empty localized text and
    // code 0.
    if (!error) return bridged("no error", "", 0);
    return reportOf(error);
}

std::string errorDetail(const std::exception_ptr& error) {
    ErrorReport report = errorReport(error);
    std::string detail = fmt::format("Type: {}\nDescription: {}\nLocalized: {}", report.typeName, report.description,
                                     report.localizedDescription);
    // A bridged report carries its type name as its domain, so it prints this pair.
    if (!(report.domain == cocoaErrorDomain && report.code == 0)) {
        detail += fmt::format("\nNSError domain: {}\nNSError code: {}", report.domain, report.code);
    }
    if (!report.userInfoKeys.empty()) {
        // Sorting the report's own copy makes the output order independent of the order in which
        // the report listed the keys.
        std::ranges::sort(report.userInfoKeys);
        detail += fmt::format("\nNSError userInfo keys: {}", fmt::join(report.userInfoKeys, ", "));
    }
    return detail;
}

std::string messageWithDetail(std::string_view message, const std::exception_ptr& error) {
    const std::string detail = errorDetail(error);
    if (detail.empty()) return std::string(message);
    return fmt::format("{}\n\n{}", message, detail);
}

}  // namespace tidewell
