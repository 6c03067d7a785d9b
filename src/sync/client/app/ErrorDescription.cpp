/*
 * Sorts a thrown error into one of four kinds through visitThrownError and gives each kind a type
 * label and a readable text. localizedDescription returns the text, dumpError prints both, and
 * isAuthRefusal asks only whether a ClientError reports an auth failure.
 */
#include "sync/client/app/ErrorDescription.h"

#include "platform/foundation/Overloaded.h"

#include <fmt/core.h>

#include <cstdio>

namespace tidewell::sync {
namespace {

struct Described {
    std::string type;
    std::string text;
};

// visitThrownError catches ClientError and DecodingError before std::exception, so those two keep
// their own text.
Described describe(const std::exception_ptr& error) {
    return visitThrownError(error, platform::Overloaded{
                                       [](const ClientError& clientError) {
                                           return Described{"ClientError", clientError.debug_text()};
                                       },
                                       [](const platform::DecodingError& decodingError) {
                                           return Described{"DecodingError", decodingError.description()};
                                       },
                                       [](const std::exception& exception) {
                                           return Described{"Error", exception.what()};
                                       },
                                       [](UnknownError) {
                                           return Described{"unknown", "The operation couldn't be completed."};
                                       },
                                   });
}

}  // namespace

bool isAuthRefusal(const std::exception_ptr& error) {
    // A null pointer has nothing to rethrow, so it is answered false before visitThrownError is
    // reached.
    if (!error) return false;
    return visitThrownError(error, platform::Overloaded{
                                       [](const ClientError& clientError) { return clientError.isAuthError(); },
                                       [](const auto&) { return false; },
                                   });
}

std::string localizedDescription(const std::exception_ptr& error) {
    return describe(error).text;
}

void dumpError(const std::exception_ptr& error) {
    const auto [type, text] = describe(error);
    // Prints the label and, indented beneath it, the text, e.g. "▿ ClientError" then "  - <debug
    // text>"; the flush makes the output appear at once even when stdout is buffered.
    fmt::print("▿ {}\n  - {}\n", type, text);
    std::fflush(stdout);
}

}  // namespace tidewell::sync
