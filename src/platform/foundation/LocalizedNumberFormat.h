#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::platform {

// How many digits a number shows after its decimal separator.
struct FractionDigits {
    int minimum = 0;
    int maximum = 3;
};

// Decimal numbers shown to and typed by the user, under the rules of a
// locale: its decimal separator and digit grouping.
class LocalizedNumberFormat final {
public:
    // The locale's default number style: up to three fraction digits, no
    // trailing zeros ("3", "4.5" in English, "4,5" in German).
    static const LocalizedNumberFormat& current();
    // The locale of the process environment: LC_ALL, else LC_NUMERIC, else LANG.
    static std::string currentLocaleIdentifier();

    // `localeIdentifier` such as "de_DE.UTF-8"; POSIX and C use the root rules.
    explicit LocalizedNumberFormat(std::string_view localeIdentifier, FractionDigits digits = {});
    ~LocalizedNumberFormat();
    LocalizedNumberFormat(const LocalizedNumberFormat&) = delete;
    LocalizedNumberFormat& operator=(const LocalizedNumberFormat&) = delete;

    // Safe to call from any thread.
    std::string format(double value) const;
    // The number the whole of `text` writes in this locale, surrounding white
    // space allowed; none for anything else.
    std::optional<double> parse(std::string_view text) const;

private:
    struct Formatter;
    std::unique_ptr<Formatter> formatter_;
};

}  // namespace tidewell::platform
