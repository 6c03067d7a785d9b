/*
 * Builds one ICU collator per instance from a POSIX-style locale name and sets its strength to
 * secondary. If ICU cannot make a collator for that locale, it falls back to the root rules. The
 * collator sits behind a pimpl next to its own mutex, and each compare holds that mutex for the
 * ICU call, so threads can share the one instance that current() returns.
 */
#include "platform/foundation/LocalizedCollation.h"

#include "platform/foundation/PosixLocale.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <mutex>

namespace tidewell::platform {

struct LocalizedCollation::Collator {
    std::mutex mutex;  // one ICU collator is not to be used by two threads at once
    std::unique_ptr<icu::Collator> collator;
};

const LocalizedCollation& LocalizedCollation::current() {
    // Built once, on first use, from the environment as it is at that moment; later changes to
    // LC_ALL, LC_COLLATE or LANG are not seen.
    static const LocalizedCollation collation(localeIdentifier(SystemProcessEnvironment{}));
    return collation;
}

std::string LocalizedCollation::localeIdentifier(const ProcessEnvironment& environment) {
    return posixLocale(environment, "LC_COLLATE");
}

LocalizedCollation::LocalizedCollation(std::string_view localeIdentifier) : collator_(std::make_unique<Collator>()) {
    UErrorCode status = U_ZERO_ERROR;
    collator_->collator.reset(
        icu::Collator::createInstance(icu::Locale(icuLocaleName(localeIdentifier).c_str()), status));
    // A failure can show as an error status or as a null result, so both are checked; the root
    // retry starts with a cleared status.
    if (U_FAILURE(status) || !collator_->collator) {
        status = U_ZERO_ERROR;
        collator_->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    collator_->collator->setStrength(icu::Collator::SECONDARY);
}

LocalizedCollation::~LocalizedCollation() = default;

std::weak_ordering LocalizedCollation::compare(std::string_view left, std::string_view right) const {
    UErrorCode status = U_ZERO_ERROR;
    std::lock_guard lock(collator_->mutex);
    const UCollationResult result = collator_->collator->compareUTF8(
        icu::StringPiece(left.data(), static_cast<std::int32_t>(left.size())),
        icu::StringPiece(right.data(), static_cast<std::int32_t>(right.size())), status);
    // UCOL_EQUAL and any other result map to equivalent, so stableSort keeps such pairs in their
    // input order.
    if (result == UCOL_LESS) return std::weak_ordering::less;
    if (result == UCOL_GREATER) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

}  // namespace tidewell::platform
