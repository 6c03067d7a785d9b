#include "AccountDraft.h"

namespace tidewell::localdeployment {

const nlohmann::json& AccountDraft::operator[](std::string_view table) const {
    const auto edited = edited_.find(table);
    return edited != edited_.end() ? edited->second : account_.at(std::string(table));
}

nlohmann::json& AccountDraft::edit(std::string_view table) {
    auto edited = edited_.find(table);
    if (edited == edited_.end()) edited = edited_.emplace(std::string(table), account_.at(std::string(table))).first;
    return edited->second;
}

}  // namespace tidewell::localdeployment
