/*
 * Wraps a string that a checking function accepted when the wrapper was made. `from_str` runs
 * `check` and either returns its error unchanged or builds `Derived` from a copy of the text. The
 * constructor is protected, so the public way to get one is through `from_str`.
 */
#pragma once

#include "sync/protocol/ProtocolError.h"

#include <compare>
#include <string>
#include <string_view>

namespace tidewell::sync {

// A text that passed `check` when it was made; `Derived` names the rule.
template <class Derived, ProtocolResult<void> (*check)(std::string_view)>
class CheckedText {
public:
    static ProtocolResult<Derived> from_str(std::string_view text) {
        if (auto checked = check(text); !checked) return std::unexpected(std::move(checked.error()));
        return Derived(std::string(text));
    }

    const std::string& as_str() const { return text_; }

    friend bool operator==(const CheckedText&, const CheckedText&) = default;
    // Both comparisons look only at the stored text, so ordering is the string's lexicographic
    // order.
    friend auto operator<=>(const CheckedText&, const CheckedText&) = default;

protected:
    explicit CheckedText(std::string text) : text_(std::move(text)) {}

private:
    std::string text_;
};

}  // namespace tidewell::sync
