/*
 * Reads typed values out of a mutation's argument object and keeps only the first problem found.
 * Every reader goes through find, which marks the key as read even when it is absent, so that
 * problem() can afterwards name any supplied key that no reader asked for. Once a problem is kept,
 * find returns nothing, so later readers return empty defaults and add no message.
 */
#include "MutationArguments.h"

#include "DocumentLimits.h"
#include "TimeLimits.h"
#include "platform/foundation/FirstOfEach.h"

#include <cmath>

namespace tidewell::localdeployment {

// arguments_ is a reference, so the JSON passed in must outlive this reader. A null argument
// object has size zero and passes as an empty one.
MutationArguments::MutationArguments(const nlohmann::json& arguments) : arguments_(arguments) {
    if (!arguments_.is_null() && !arguments_.is_object()) {
        fail("The arguments must be an object.");
    } else if (auto over = DocumentLimits::objectOverLimit("The argument object", arguments_.size())) {
        fail(*over + ".");
    }
}

const nlohmann::json* MutationArguments::find(const std::string& key) {
    // The key is marked read before the early returns, so an optional key that is absent, or read
    // after a failure, still counts as asked for.
    read_.insert(key);
    if (problem_ || !arguments_.is_object()) return nullptr;
    auto found = arguments_.find(key);
    return found == arguments_.end() ? nullptr : &*found;
}

void MutationArguments::fail(std::string message) {
    if (!problem_) problem_ = std::move(message);
}

std::string MutationArguments::text(const std::string& key) {
    const nlohmann::json* value = find(key);
    // A missing key and a value of another kind get the same message and an empty string.
    if (value && value->is_string()) return value->get<std::string>();
    fail("\"" + key + "\" must be a string.");
    return {};
}

std::optional<std::string> MutationArguments::optionalText(const std::string& key) {
    if (!find(key)) return std::nullopt;
    // A present value goes through text, so a non-string fails there and comes back as an empty
    // string rather than as nothing.
    return text(key);
}

std::optional<bool> MutationArguments::optionalBoolean(const std::string& key) {
    const nlohmann::json* value = find(key);
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    fail("\"" + key + "\" must be a boolean.");
    return std::nullopt;
}

bool MutationArguments::boolean(const std::string& key) {
    // Presence is looked up first because optionalBoolean lets an absent key pass; false is
    // returned on any failure.
    const bool present = find(key) != nullptr;
    std::optional<bool> value = optionalBoolean(key);
    if (!present) fail("\"" + key + "\" must be a boolean.");
    return value.value_or(false);
}

std::optional<double> MutationArguments::optionalNumber(const std::string& key) {
    const nlohmann::json* value = find(key);
    if (!value) return std::nullopt;
    // Integers travel tagged ({"$integer": …}); the app sends every number as a float.
    if (value->is_number() && std::isfinite(value->get<double>())) return value->get<double>();
    fail("\"" + key + "\" must be a finite number.");
    return std::nullopt;
}

double MutationArguments::number(const std::string& key) {
    const bool present = find(key) != nullptr;
    std::optional<double> value = optionalNumber(key);
    if (!present) fail("\"" + key + "\" must be a finite number.");
    return value.value_or(0);
}

std::vector<std::string> MutationArguments::texts(const std::string& key) {
    const nlohmann::json* value = find(key);
    std::vector<std::string> result;
    if (value && value->is_array()) {
        if (auto over = DocumentLimits::listOverLimit("\"" + key + "\"", value->size())) {
            fail(*over + ".");
            return {};
        }
        for (const nlohmann::json& item : *value) {
            // The loop stops at the first non-string, and the size comparison below tells a
            // complete list from a cut one: ["a", 1, "b"] keeps 1 of 3 values and fails.
            if (!item.is_string()) break;
            result.push_back(item.get<std::string>());
        }
        if (result.size() == value->size()) return result;
    }
    fail("\"" + key + "\" must be a list of strings.");
    return {};
}

std::vector<std::string> MutationArguments::distinctTexts(const std::string& key) {
    return platform::firstOfEach(texts(key));
}

bool MutationArguments::isValidMinutes(const std::string& key, double value) {
    // 24 * 60 is 1440, so 1 and 1440 pass, while 0, 90.5 and 1441 fail.
    if (value > 0 && value <= 24 * 60 && std::trunc(value) == value) return true;
    fail("\"" + key + "\" must be a whole number of minutes from 1 to 1440.");
    return false;
}

std::optional<double> MutationArguments::optionalMinutes(const std::string& key) {
    std::optional<double> value = optionalNumber(key);
    if (value && !isValidMinutes(key, *value)) return std::nullopt;
    return value;
}

double MutationArguments::minutes(const std::string& key) {
    const double value = number(key);
    // The value is returned even when it is out of range; only problem() tells the caller.
    if (!problem_) isValidMinutes(key, value);
    return value;
}

std::optional<double> MutationArguments::optionalTime(const std::string& key) {
    const nlohmann::json* value = find(key);
    if (!value) return std::nullopt;
    if (auto problem = TimeLimits::problem("\"" + key + "\"", *value)) {
        fail(*problem + ".");
        return std::nullopt;
    }
    return value->get<double>();
}

double MutationArguments::wholeNumber(const std::string& key, double upperBound) {
    const double value = number(key);
    if (!problem_ && (value < 0 || value > upperBound || std::trunc(value) != value)) {
        // The bound is written as an int, so 23 shows as "from 0 to 23"; a value of 23.5 fails the
        // std::trunc test.
        fail("\"" + key + "\" must be a whole number from 0 to " + std::to_string(static_cast<int>(upperBound)) + ".");
    }
    return value;
}

std::optional<std::string> MutationArguments::problem() const {
    // A failure found while reading comes first; null arguments have no keys to check.
    if (problem_ || !arguments_.is_object()) return problem_;
    // nlohmann::json keeps object keys sorted, so the first unread key in alphabetical order is
    // the one named.
    for (const auto& [key, value] : arguments_.items()) {
        if (!read_.contains(key)) return "Unexpected argument \"" + key + "\".";
    }
    return std::nullopt;
}

}  // namespace tidewell::localdeployment
