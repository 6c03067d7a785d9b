/*
 * Lookups fall through this draft's edited copies, then the earlier draft, then the account
 * itself.
 */
#include "AccountDraft.h"

namespace tidewell::localdeployment {

const nlohmann::json& AccountDraft::operator[](std::string_view table) const {
    const auto edited = edited_.find(table);
    if (edited != edited_.end()) return edited->second;
    return earlier_ ? (*earlier_)[table] : account_->at(std::string(table));
}

nlohmann::json& AccountDraft::edit(std::string_view table) {
    auto edited = edited_.find(table);
    // A first edit copies the table as earlier drafts left it, so edits stack on theirs.
    if (edited == edited_.end()) edited = edited_.emplace(std::string(table), (*this)[table]).first;
    return edited->second;
}

}  // namespace tidewell::localdeployment
