#pragma once

#include "sync/protocol/DiagnosticWriter.h"
#include "sync/protocol/Json.h"
#include "sync/protocol/UdfPath.h"

#include <compare>
#include <string>

namespace tidewell::sync {

// Names a query by its function and arguments: subscriptions with equal
// tokens share one query. The compact JSON text of
// {"udfPath": canonical path, "args": [arguments]}.
struct QueryToken {
    std::string text;

    // Fails only on arguments that cannot be written as JSON.
    static ProtocolResult<QueryToken> make(const CanonicalizedUdfPath& udf_path, const Json& arguments);

    friend auto operator<=>(const QueryToken&, const QueryToken&) = default;
};

// QueryToken("…")
void write_diagnostic(DiagnosticWriter& writer, const QueryToken& token);

}  // namespace tidewell::sync
