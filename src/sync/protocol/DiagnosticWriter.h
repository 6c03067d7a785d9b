#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tidewell::sync {

// Whether tokens, keys and a user's personal details appear in a diagnostic
// text. Log lines always redact them; only code that must compare the exact
// rendering asks for them.
enum class SecretDisplay { redacted, revealed };

class DiagnosticWriter;

// Protocol types render themselves through an overload found by
// argument-dependent lookup:
//     void write_diagnostic(DiagnosticWriter&, const T&);
template <class T>
concept Diagnosable = requires(DiagnosticWriter& writer, const T& value) {
    write_diagnostic(writer, value);
};

// Builds the one-line rendering of a value: records as `Name { field: value }`,
// tuples as `Name(value)`, texts quoted and escaped, optionals as `None` or
// `Some(value)`, results as `Ok(value)` or `Err(error)`.
class DiagnosticWriter final {
public:
    template <class T>
    struct Field {
        std::string_view name;
        const T& value;
    };

    // A text shown without quotes; only characters that would break the line
    // or vanish are escaped.
    struct Unquoted {
        std::string_view text;
    };

    // A text that is quoted when secrets are revealed and replaced otherwise.
    struct Secret {
        std::string_view text;
    };

    explicit DiagnosticWriter(SecretDisplay secrets) : secrets_(secrets) {}

    std::string take() && { return std::move(out_); }

    bool reveals_secrets() const { return secrets_ == SecretDisplay::revealed; }

    template <class T>
    void value(const T& item);

    template <class... T>
    void record(std::string_view name, const Field<T>&... fields) {
        out_ += name;
        out_ += " { ";
        bool first = true;
        ((separate(first), out_ += fields.name, out_ += ": ", value(fields.value)), ...);
        out_ += " }";
    }

    template <class... T>
    void tuple(std::string_view name, const T&... items) {
        out_ += name;
        out_ += '(';
        bool first = true;
        ((separate(first), value(items)), ...);
        out_ += ')';
    }

    void name(std::string_view variant) { out_ += variant; }

private:
    void text(std::string_view text);
    void floating(double number);
    void integer(std::int64_t number);
    void integer(std::uint64_t number);

    void separate(bool& first) {
        if (!first) out_ += ", ";
        first = false;
    }

    template <class T>
    void list(const T& items) {
        out_ += '[';
        bool first = true;
        for (const auto& item : items) separate(first), value(item);
        out_ += ']';
    }

    std::string out_;
    SecretDisplay secrets_;
};

template <class T>
DiagnosticWriter::Field<T> field(std::string_view name, const T& value) {
    return {name, value};
}

// Writes `text` quoted, with the escapes of a diagnostic text.
void append_quoted(std::string& out, std::string_view text);
// Writes `text` with control and invisible characters escaped, and nothing
// else changed.
void append_unquoted(std::string& out, std::string_view text);

// The shortest digits that read back to `number`, always with a decimal point
// or an exponent: 1.0, 0.5, 1e16, 1e-5, NaN, inf, -0.0.
void append_float(std::string& out, double number);

namespace diagnostic_detail {

template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;

template <class T>
inline constexpr bool is_vector = false;
template <class T, class A>
inline constexpr bool is_vector<std::vector<T, A>> = true;

template <class T>
inline constexpr bool is_map = false;
template <class K, class V, class C, class A>
inline constexpr bool is_map<std::map<K, V, C, A>> = true;

template <class T>
inline constexpr bool is_expected = false;
template <class V, class E>
inline constexpr bool is_expected<std::expected<V, E>> = true;

}  // namespace diagnostic_detail

template <class T>
void DiagnosticWriter::value(const T& item) {
    using namespace diagnostic_detail;
    if constexpr (std::is_same_v<T, bool>) {
        out_ += item ? "true" : "false";
    } else if constexpr (std::is_same_v<T, Unquoted>) {
        append_unquoted(out_, item.text);
    } else if constexpr (std::is_same_v<T, Secret>) {
        if (reveals_secrets()) {
            text(item.text);
        } else {
            out_ += "<redacted>";
        }
    } else if constexpr (std::signed_integral<T>) {
        integer(static_cast<std::int64_t>(item));
    } else if constexpr (std::unsigned_integral<T>) {
        integer(static_cast<std::uint64_t>(item));
    } else if constexpr (std::floating_point<T>) {
        floating(item);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        text(item);
    } else if constexpr (is_optional<T>) {
        if (item) {
            tuple("Some", *item);
        } else {
            out_ += "None";
        }
    } else if constexpr (is_expected<T>) {
        if (item) {
            tuple("Ok", *item);
        } else {
            tuple("Err", item.error());
        }
    } else if constexpr (is_vector<T>) {
        list(item);
    } else if constexpr (is_map<T>) {
        out_ += '{';
        bool first = true;
        for (const auto& [key, entry] : item) separate(first), value(key), out_ += ": ", value(entry);
        out_ += '}';
    } else {
        static_assert(Diagnosable<T>, "no diagnostic rendering for this type");
        write_diagnostic(*this, item);
    }
}

}  // namespace tidewell::sync
