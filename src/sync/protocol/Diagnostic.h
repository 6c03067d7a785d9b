#pragma once

#include "sync/protocol/ClientMessage.h"
#include "sync/protocol/DiagnosticWriter.h"
#include "sync/protocol/FunctionResult.h"
#include "sync/protocol/Identifier.h"
#include "sync/protocol/PathComponent.h"
#include "sync/protocol/ServerMessage.h"

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace tidewell::sync {

// The one-line diagnostic text of every protocol type, e.g.
//     Remove { query_id: QueryId(3) }
// The sync client's log lines format protocol values with `{}`, which gives
// `diagnostic_text`: tokens, administrator keys and a user's personal details
// show as <redacted>. Only `diagnostic_text_revealing_secrets` shows them, for
// code that must compare the exact rendering; it never feeds a log.
template <Diagnosable T>
std::string diagnostic_text(const T& value) {
    DiagnosticWriter writer(SecretDisplay::redacted);
    writer.value(value);
    return std::move(writer).take();
}

template <Diagnosable T>
std::string diagnostic_text_revealing_secrets(const T& value) {
    DiagnosticWriter writer(SecretDisplay::revealed);
    writer.value(value);
    return std::move(writer).take();
}

void write_diagnostic(DiagnosticWriter& writer, const ClientMessage& message);
void write_diagnostic(DiagnosticWriter& writer, const ClientEvent& event);
void write_diagnostic(DiagnosticWriter& writer, const QuerySetModification& modification);
void write_diagnostic(DiagnosticWriter& writer, const Query& query);
void write_diagnostic(DiagnosticWriter& writer, const AuthenticationToken& token);
void write_diagnostic(DiagnosticWriter& writer, const UserIdentityAttributes& identity);
void write_diagnostic(DiagnosticWriter& writer, const UserIdentifier& identifier);
void write_diagnostic(DiagnosticWriter& writer, const SessionId& session_id);
void write_diagnostic(DiagnosticWriter& writer, const SerializedArgs& args);
void write_diagnostic(DiagnosticWriter& writer, const UdfPath& path);
void write_diagnostic(DiagnosticWriter& writer, const CanonicalizedUdfPath& path);
void write_diagnostic(DiagnosticWriter& writer, const ModulePath& path);
void write_diagnostic(DiagnosticWriter& writer, const CanonicalizedModulePath& path);
void write_diagnostic(DiagnosticWriter& writer, const FunctionName& name);
void write_diagnostic(DiagnosticWriter& writer, const Identifier& identifier);
void write_diagnostic(DiagnosticWriter& writer, const PathComponent& component);
void write_diagnostic(DiagnosticWriter& writer, const ServerMessage& message);
void write_diagnostic(DiagnosticWriter& writer, const StateModification& modification);
void write_diagnostic(DiagnosticWriter& writer, const FunctionFailure& failure);
void write_diagnostic(DiagnosticWriter& writer, const LogLinesMessage& log_lines);
void write_diagnostic(DiagnosticWriter& writer, const StateVersion& version);
void write_diagnostic(DiagnosticWriter& writer, const Timestamp& timestamp);
void write_diagnostic(DiagnosticWriter& writer, const QueryId& query_id);
void write_diagnostic(DiagnosticWriter& writer, const Value& value);
void write_diagnostic(DiagnosticWriter& writer, const ConvexError& error);
void write_diagnostic(DiagnosticWriter& writer, const ErrorMessage& error);
void write_diagnostic(DiagnosticWriter& writer, const FunctionResult& result);

}  // namespace tidewell::sync

// `{}` of a protocol value in a log line is its redacted diagnostic text.
template <tidewell::sync::Diagnosable T>
struct fmt::formatter<T> : fmt::formatter<std::string_view> {
    auto format(const T& value, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format(tidewell::sync::diagnostic_text(value), context);
    }
};
