/*
 * Implements the view state store's change tracking and pruning, and the message for state asked
 * for under the wrong type.
 */
#include "platform/ui/BuildContext.h"

#include "platform/ui/KeptBuild.h"

#include <boost/core/demangle.hpp>

#include <algorithm>

namespace tidewell::platform::ui {

// Demangled so the message shows readable type names instead of compiler-mangled ones.
StateTypeClash::StateTypeClash(const std::string& key, const std::type_info& held, const std::type_info& asked)
    : std::logic_error("the view state \"" + key + "\" holds " + boost::core::demangle(held.name()) +
                       " and was asked for as " + boost::core::demangle(asked.name())) {}

// The change set is captured weakly, so a callback outliving the store records nothing, and the
// host is invoked only while it still exists.
std::shared_ptr<const std::function<void()>> StateStore::invalidation(const std::string& key) const {
    return std::make_shared<const std::function<void()>>(
        [changed = std::weak_ptr(changed_), invalidate = invalidate_, key] {
            if (const auto notes = changed.lock()) notes->insert(key);
            if (const auto host = invalidate.lock()) (*host)();
        });
}

// lower_bound finds the first key at or after path in the sorted set and the loop ends at the
// first key without that prefix; isWithinPath then filters the prefix matches.
bool StateStore::changedWithin(std::string_view path) const {
    for (auto key = changedBeforeRender_.lower_bound(path); key != changedBeforeRender_.end() && key->starts_with(path);
         ++key)
        if (isWithinPath(*key, path)) return true;
    return false;
}

// Drops entries within any given path that this render did not touch.
void StateStore::endRenderWithin(const std::vector<std::string>& paths) {
    std::erase_if(entries_, [&](const auto& entry) {
        return !touched_.contains(entry.first) &&
               std::ranges::any_of(paths, [&](const std::string& path) { return isWithinPath(entry.first, path); });
    });
}

// Marks every entry within path as touched, so endRenderWithin keeps it.
void StateStore::touchWithin(std::string_view path) {
    for (auto entry = entries_.lower_bound(path); entry != entries_.end() && entry->first.starts_with(path); ++entry)
        if (isWithinPath(entry->first, path)) touched_.insert(entry->first);
}

}  // namespace tidewell::platform::ui
