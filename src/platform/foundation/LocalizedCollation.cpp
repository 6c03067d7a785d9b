#include "platform/foundation/LocalizedCollation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <mutex>

namespace tidewell::platform {

namespace {

// "en_US.UTF-8@euro" → "en_US"; C and POSIX have no language and use the root rules.
std::string icuLocaleName(std::string_view posixName) {
    const auto end = posixName.find_first_of(".@");
    const std::string_view language = posixName.substr(0, end);
    if (language.empty() || language == "C" || language == "POSIX") return "root";
    return std::string(language);
}

}  // namespace

struct LocalizedCollation::Collator {
    std::mutex mutex;  // one ICU collator is not to be used by two threads at once
    std::unique_ptr<icu::Collator> collator;
};

const LocalizedCollation& LocalizedCollation::current() {
    static const LocalizedCollation collation(localeIdentifier(SystemProcessEnvironment{}));
    return collation;
}

std::string LocalizedCollation::localeIdentifier(const ProcessEnvironment& environment) {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        if (auto value = environment.value(variable); value && !value->empty()) return *value;
    }
    return "C";
}

LocalizedCollation::LocalizedCollation(std::string_view localeIdentifier) : collator_(std::make_unique<Collator>()) {
    UErrorCode status = U_ZERO_ERROR;
    collator_->collator.reset(
        icu::Collator::createInstance(icu::Locale(icuLocaleName(localeIdentifier).c_str()), status));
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
    if (result == UCOL_LESS) return std::weak_ordering::less;
    if (result == UCOL_GREATER) return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

}  // namespace tidewell::platform
