/*
 * Builds the key that names a query: the compact JSON of the canonical path and the arguments
 * wrapped in a one-element array, so equal path and arguments give equal, ordered tokens.
 */
#include "sync/client/base_client/query_token.h"

namespace tidewell::sync {

ProtocolResult<QueryToken> QueryToken::make(const CanonicalizedUdfPath& udf_path, const Json& arguments) {
    Json token = Json::object();
    token["udfPath"] = udf_path.into_string();
    token["args"] = Json::array({arguments});
    auto text = to_compact_text(token);
    if (!text) return pass_error(text);
    return QueryToken{std::move(*text)};
}

void write_diagnostic(DiagnosticWriter& writer, const QueryToken& token) {
    writer.tuple("QueryToken", token.text);
}

}  // namespace tidewell::sync
