#pragma once

#include "platform/foundation/DecodingError.h"
#include "sync/client/mobile/client_error.h"

#include <exception>
#include <string>

namespace tidewell::sync {

// A thrown value that is none of the errors below.
struct UnknownError {};

// Calls `visitor` with the thrown error as the kind of error the app tells
// apart: a ClientError, a DecodingError, another std::exception, or an
// UnknownError. It is called inside the handler that caught it.
template <class Visitor>
decltype(auto) visitThrownError(const std::exception_ptr& error, Visitor&& visitor) {
    try {
        std::rethrow_exception(error);
    } catch (const ClientError& clientError) {
        return visitor(clientError);
    } catch (const platform::DecodingError& decodingError) {
        return visitor(decodingError);
    } catch (const std::exception& exception) {
        return visitor(exception);
    } catch (...) {
        return visitor(UnknownError{});
    }
}

// Whether the thrown error is the server refusing the connection's identity
// (a ClientError of the AuthError case).
bool isAuthRefusal(const std::exception_ptr& error);

// What a caller is shown of a thrown error: a ClientError's debug text, a
// decoding error's description, an exception's message.
std::string localizedDescription(const std::exception_ptr& error);

// Writes the error's type and description to standard output, for the
// failures that only a developer reads.
void dumpError(const std::exception_ptr& error);

}  // namespace tidewell::sync
