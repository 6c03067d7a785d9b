#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tidewell::localdeployment {

// Reads a mutation's argument object the way the backend's validators do:
// every key has one kind, and a key the function does not take is refused.
// The first problem is kept and later reads return empty values, so a
// mutation reads all its arguments and then asks `problem()` once. The
// arguments keep to a real deployment's limits: an object of at most 1,024
// fields, lists of at most 8,192 values.
class MutationArguments final {
public:
    explicit MutationArguments(const nlohmann::json& arguments);

    std::string text(const std::string& key);
    std::optional<std::string> optionalText(const std::string& key);
    bool boolean(const std::string& key);
    std::optional<bool> optionalBoolean(const std::string& key);
    double number(const std::string& key);
    std::optional<double> optionalNumber(const std::string& key);
    std::vector<std::string> texts(const std::string& key);
    // A list in which each value counts once (record identifiers, weekdays):
    // each is kept once, where it first appears, as the records hold them.
    std::vector<std::string> distinctTexts(const std::string& key);

    // A whole number of minutes in (0, 1440], as the app's durations are.
    double minutes(const std::string& key);
    std::optional<double> optionalMinutes(const std::string& key);
    // A time in milliseconds since 1970 that the account can keep (see `TimeLimits`).
    std::optional<double> optionalTime(const std::string& key);
    // A whole number in [0, upperBound].
    double wholeNumber(const std::string& key, double upperBound);

    // The first problem found, including keys that nothing read.
    std::optional<std::string> problem() const;

private:
    const nlohmann::json* find(const std::string& key);
    void fail(std::string message);
    bool isValidMinutes(const std::string& key, double value);

    const nlohmann::json& arguments_;
    std::set<std::string> read_;
    std::optional<std::string> problem_;
};

}  // namespace tidewell::localdeployment
