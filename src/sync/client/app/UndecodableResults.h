#pragma once

#include "sync/client/mobile/client_error.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tidewell::sync {

// The last result text of each of a client's queries that did not decode,
// with the failure it gave. The core hands a query's result on again with
// every transition of its connection, and a caller may subscribe again after
// a failure; the same text then fails the same way without being decoded.
class UndecodableResults final {
public:
    std::optional<ClientError> failureFor(const std::string& query, std::string_view text) const {
        std::lock_guard lock(mutex_);
        const auto found = failures_.find(query);
        if (found == failures_.end() || found->second.first != text) return std::nullopt;
        return found->second.second;
    }
    void remember(const std::string& query, std::string text, ClientError failure) {
        std::lock_guard lock(mutex_);
        failures_.insert_or_assign(query, std::pair{std::move(text), std::move(failure)});
    }
    void forget(const std::string& query) {
        std::lock_guard lock(mutex_);
        failures_.erase(query);
    }

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::pair<std::string, ClientError>> failures_;
};

}  // namespace tidewell::sync
