#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tidewell::localdeployment {

// A change to the demo account under way. It reads the account's tables as
// they are and writes to copies of those it edits, so that a refusal found
// halfway leaves the account as it was, and keeping the change costs only the
// tables it edited.
class AccountDraft final {
public:
    explicit AccountDraft(const nlohmann::json& account) : account_(&account) {}
    // A change on top of `earlier`, a change not yet kept: it reads the tables
    // as `earlier` left them, and leaves `earlier` as it was until it is taken.
    static AccountDraft after(const AccountDraft& earlier) { return AccountDraft(&earlier); }

    // The table as the change has left it so far.
    const nlohmann::json& operator[](std::string_view table) const;
    // The table to change: a copy of it, made at the first edit.
    nlohmann::json& edit(std::string_view table);

    // The tables edited, by name, as they now are.
    std::map<std::string, nlohmann::json, std::less<>>& edited() { return edited_; }

private:
    explicit AccountDraft(const AccountDraft* earlier) : earlier_(earlier) {}

    const nlohmann::json* account_ = nullptr;
    const AccountDraft* earlier_ = nullptr;
    std::map<std::string, nlohmann::json, std::less<>> edited_;
};

}  // namespace tidewell::localdeployment
