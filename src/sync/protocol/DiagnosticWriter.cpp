#include "sync/protocol/DiagnosticWriter.h"

#include "sync/protocol/Utf8.h"

#include <unicode/uchar.h>

#include <array>
#include <charconv>
#include <cmath>

namespace tidewell::sync {

namespace {

// Control, format, surrogate, private-use and unassigned characters, and
// separators other than the plain space, would vanish or break the line.
bool is_printable(char32_t code_point) {
    if (code_point == U' ') return true;
    switch (u_charType(static_cast<UChar32>(code_point))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

void append_hex_escape(std::string& out, char32_t code_point) {
    std::array<char, 8> digits{};
    const auto end =
        std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<std::uint32_t>(code_point), 16).ptr;
    out += "\\u{";
    out.append(digits.data(), end);
    out += '}';
}

// 24 chars hold any 64-bit integer, the longest being the 20 chars of the smallest int64.
template <class Number>
void append_number(std::string& out, Number number) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    out.append(digits.data(), end);
}

enum class Quoting { quoted, unquoted };

// Unquoted text still escapes newline, carriage return, tab and NUL so the rendering stays on one
// line; only quote and backslash pass through unchanged.
void append_escaped(std::string& out, std::string_view text, Quoting quoting) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const char32_t code_point = next_code_point(text, offset);
        switch (code_point) {
            case U'"':
                out += quoting == Quoting::quoted ? "\\\"" : "\"";
                break;
            case U'\\':
                out += quoting == Quoting::quoted ? "\\\\" : "\\";
                break;
            case U'\n':
                out += "\\n";
                break;
            case U'\r':
                out += "\\r";
                break;
            case U'\t':
                out += "\\t";
                break;
            case U'\0':
                out += "\\0";
                break;
            default:
                if (is_printable(code_point)) {
                    append_utf8(out, code_point);
                } else {
                    append_hex_escape(out, code_point);
                }
        }
    }
}

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    append_escaped(out, text, Quoting::quoted);
    out += '"';
}

void append_unquoted(std::string& out, std::string_view text) {
    append_escaped(out, text, Quoting::unquoted);
}

void append_float(std::string& out, double number) {
    if (std::isnan(number)) {
        out += "NaN";
        return;
    }
    if (std::isinf(number)) {
        out += number < 0 ? "-inf" : "inf";
        return;
    }
    const double magnitude = std::fabs(number);
    // Zero stays in fixed form, and other magnitudes of at least 1e16 or below 1e-4 use scientific
    // form, so 0.0001 prints as 0.0001 but 0.00001 prints as 1e-5.
    const bool exponent_form = magnitude != 0 && (magnitude >= 1e16 || magnitude < 1e-4);
    std::array<char, 32> digits{};
    const auto format = exponent_form ? std::chars_format::scientific : std::chars_format::fixed;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number, format).ptr;
    std::string_view written(digits.data(), static_cast<std::size_t>(end - digits.data()));
    if (!exponent_form) {
        out += written;
        // Shortest fixed output of a whole number has no point, so 1.0 would print as 1 and -0.0
        // as -0; the suffix turns them into 1.0 and -0.0.
        if (written.find('.') == std::string_view::npos) out += ".0";
        return;
    }
    // The library writes "1e+16" and "1.5e-05"; the exponent is shown bare.
    const auto e = written.find('e');
    out += written.substr(0, e + 1);
    std::string_view exponent = written.substr(e + 1);
    if (exponent.starts_with('-')) {
        out += '-';
        exponent.remove_prefix(1);
    } else if (exponent.starts_with('+')) {
        exponent.remove_prefix(1);
    }
    while (exponent.size() > 1 && exponent.starts_with('0')) exponent.remove_prefix(1);
    out += exponent;
}

void DiagnosticWriter::text(std::string_view text) {
    append_quoted(out_, text);
}

void DiagnosticWriter::floating(double number) {
    append_float(out_, number);
}

void DiagnosticWriter::integer(std::int64_t number) {
    append_number(out_, number);
}

void DiagnosticWriter::integer(std::uint64_t number) {
    append_number(out_, number);
}

}  // namespace tidewell::sync
