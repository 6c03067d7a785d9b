#pragma once

#include "platform/foundation/ProcessEnvironment.h"

#include <algorithm>
#include <compare>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tidewell::platform {

// Sorting of text shown to the user: case-insensitive, accent-sensitive
// comparison (ICU secondary strength) under the rules of the user's locale.
class LocalizedCollation final {
public:
    // The locale of the process environment: LC_ALL, else LC_COLLATE, else LANG;
    // "C", "POSIX" or nothing at all use the root rules.
    static const LocalizedCollation& current();

    // `localeIdentifier` such as "sv_SE.UTF-8" or "de"; POSIX and C map to root.
    explicit LocalizedCollation(std::string_view localeIdentifier);
    ~LocalizedCollation();
    LocalizedCollation(const LocalizedCollation&) = delete;
    LocalizedCollation& operator=(const LocalizedCollation&) = delete;

    static std::string localeIdentifier(const ProcessEnvironment& environment);

    // Texts are UTF-8; safe to call from any thread.
    std::weak_ordering compare(std::string_view left, std::string_view right) const;

    // Sorts ascending by the text `key` gives; elements that compare equal keep their order.
    template <class Range, class Key>
    void stableSort(Range& elements, Key key) const {
        std::ranges::stable_sort(elements, [&](const auto& left, const auto& right) {
            return compare(std::invoke(key, left), std::invoke(key, right)) == std::weak_ordering::less;
        });
    }

private:
    struct Collator;
    std::unique_ptr<Collator> collator_;
};

}  // namespace tidewell::platform
