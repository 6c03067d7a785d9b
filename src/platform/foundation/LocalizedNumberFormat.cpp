/*
 * Formats and parses locale-aware decimals through one ICU NumberFormat per instance. Each is
 * created for a POSIX-style locale name, falls back to root, and then gets the caller's minimum
 * and maximum fraction digits. format and parse convert between UTF-8 and UTF-16 outside the
 * instance's mutex and hold it only for the ICU call, because current() hands every thread the
 * same shared format.
 */
#include "platform/foundation/LocalizedNumberFormat.h"

#include "platform/foundation/PosixLocale.h"

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>
#include <unicode/unistr.h>

#include <mutex>

namespace tidewell::platform {

struct LocalizedNumberFormat::Formatter {
    std::mutex mutex;  // an ICU number format is not to be used by two threads at once
    std::unique_ptr<icu::NumberFormat> format;
};

const LocalizedNumberFormat& LocalizedNumberFormat::current() {
    // Uses the default FractionDigits, from 0 to 3 fraction digits.
    static const LocalizedNumberFormat format(currentLocaleIdentifier());
    return format;
}

std::string LocalizedNumberFormat::currentLocaleIdentifier() {
    return posixLocale(SystemProcessEnvironment{}, "LC_NUMERIC");
}

LocalizedNumberFormat::LocalizedNumberFormat(std::string_view localeIdentifier, FractionDigits digits)
    : formatter_(std::make_unique<Formatter>()) {
    UErrorCode status = U_ZERO_ERROR;
    formatter_->format.reset(
        icu::NumberFormat::createInstance(icu::Locale(icuLocaleName(localeIdentifier).c_str()), status));
    if (U_FAILURE(status) || !formatter_->format) {
        status = U_ZERO_ERROR;
        formatter_->format.reset(icu::NumberFormat::createInstance(icu::Locale::getRoot(), status));
    }
    // With the defaults 0 and 3, the value 3.0 prints as "3", 4.5 as "4.5", and 1.23456 rounds to
    // three digits, "1.235".
    formatter_->format->setMinimumFractionDigits(digits.minimum);
    formatter_->format->setMaximumFractionDigits(digits.maximum);
}

LocalizedNumberFormat::~LocalizedNumberFormat() = default;

std::string LocalizedNumberFormat::format(double value) const {
    icu::UnicodeString text;
    {
        std::lock_guard lock(formatter_->mutex);
        formatter_->format->format(value, text);
    }
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::optional<double> LocalizedNumberFormat::parse(std::string_view text) const {
    icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // Surrounding white space is trimmed first, so " 4,5 " parses in German. A text that is empty
    // or only spaces is no number.
    input.trim();
    if (input.isEmpty()) return std::nullopt;
    icu::Formattable number;
    icu::ParsePosition position(0);
    {
        std::lock_guard lock(formatter_->mutex);
        formatter_->format->parse(input, number, position);
    }
    // The parse must consume the whole input. In English, "4.5kg" stops at index 3 of 5 and is
    // refused rather than read as 4.5; a failed parse leaves index 0, which also differs from the
    // length.
    if (position.getIndex() != input.length()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // getDouble fails when the Formattable holds no number, and that also gives no value.
    const double value = number.getDouble(status);
    if (U_FAILURE(status)) return std::nullopt;
    return value;
}

}  // namespace tidewell::platform
