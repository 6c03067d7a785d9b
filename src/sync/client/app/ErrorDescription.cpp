#include "sync/client/app/ErrorDescription.h"

#include "platform/foundation/DecodingError.h"
#include "sync/client/mobile/client_error.h"

#include <fmt/core.h>

#include <cstdio>

namespace tidewell::sync {
namespace {

struct Described {
    std::string type;
    std::string text;
};

Described describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ClientError& clientError) {
        return {"ClientError", clientError.debug_text()};
    } catch (const platform::DecodingError& decodingError) {
        return {"DecodingError", decodingError.description()};
    } catch (const std::exception& exception) {
        return {"Error", exception.what()};
    } catch (...) {
        return {"unknown", "The operation couldn't be completed."};
    }
}

}  // namespace

std::string localizedDescription(const std::exception_ptr& error) {
    return describe(error).text;
}

void dumpError(const std::exception_ptr& error) {
    const auto [type, text] = describe(error);
    fmt::print("▿ {}\n  - {}\n", type, text);
    std::fflush(stdout);
}

}  // namespace tidewell::sync
