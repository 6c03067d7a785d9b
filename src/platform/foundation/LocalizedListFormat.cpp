/*
 * Wraps one ICU list formatter, built for a POSIX-style locale name with a fallback to the root
 * rules, behind a pimpl that pairs it with a mutex. format converts each UTF-8 item to UTF-16
 * outside the lock. It holds the mutex only for the ICU join and then converts the joined text
 * back to UTF-8.
 */
#include "platform/foundation/LocalizedListFormat.h"

#include "platform/foundation/PosixLocale.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <mutex>

namespace tidewell::platform {

struct LocalizedListFormat::Formatter {
    std::mutex mutex;
    std::unique_ptr<icu::ListFormatter> formatter;
};

const LocalizedListFormat& LocalizedListFormat::current() {
    // Takes its locale from the LC_MESSAGES category and is built once, on first use.
    static const LocalizedListFormat format(posixLocale(SystemProcessEnvironment{}, "LC_MESSAGES"));
    return format;
}

LocalizedListFormat::LocalizedListFormat(std::string_view localeIdentifier)
    : formatter_(std::make_unique<Formatter>()) {
    UErrorCode status = U_ZERO_ERROR;
    formatter_->formatter.reset(
        icu::ListFormatter::createInstance(icu::Locale(icuLocaleName(localeIdentifier).c_str()), status));
    // Either an error status or a null formatter falls back to root, with the status cleared
    // first.
    if (U_FAILURE(status) || !formatter_->formatter) {
        status = U_ZERO_ERROR;
        formatter_->formatter.reset(icu::ListFormatter::createInstance(icu::Locale::getRoot(), status));
    }
}

LocalizedListFormat::~LocalizedListFormat() = default;

std::string LocalizedListFormat::format(const std::vector<std::string>& items) const {
    std::vector<icu::UnicodeString> texts;
    texts.reserve(items.size());
    for (const auto& item : items) texts.push_back(icu::UnicodeString::fromUTF8(item));
    icu::UnicodeString joined;
    UErrorCode status = U_ZERO_ERROR;
    {
        std::lock_guard lock(formatter_->mutex);
        formatter_->formatter->format(texts.data(), static_cast<std::int32_t>(texts.size()), joined, status);
    }
    std::string result;
    // A failed ICU call yields an empty string, not an error.
    if (U_SUCCESS(status)) joined.toUTF8String(result);
    return result;
}

}  // namespace tidewell::platform
