#pragma once

#include <exception>
#include <string>

namespace tidewell::sync {

// What a caller is shown of a thrown error: a ClientError's debug text, a
// decoding error's description, an exception's message.
std::string localizedDescription(const std::exception_ptr& error);

// Writes the error's type and description to standard output, for the
// failures that only a developer reads.
void dumpError(const std::exception_ptr& error);

}  // namespace tidewell::sync
