#pragma once

#include <functional>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tidewell::platform {

// `items` in their order with only the first of each key kept. A list of
// identifiers read from elsewhere goes through this, so that whatever is done
// once for each identifier is done once however often a peer repeats it.
template <class T, class KeyOf = std::identity>
std::vector<T> firstOfEach(std::vector<T> items, KeyOf keyOf = {}) {
    std::unordered_set<std::remove_cvref_t<std::invoke_result_t<KeyOf&, const T&>>> seen;
    std::vector<T> kept;
    kept.reserve(items.size());
    for (T& item : items) {
        if (seen.insert(std::invoke(keyOf, std::as_const(item))).second) kept.push_back(std::move(item));
    }
    return kept;
}

}  // namespace tidewell::platform
