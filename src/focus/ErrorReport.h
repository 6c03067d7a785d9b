#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell {

inline constexpr std::string_view cocoaErrorDomain = "NSCocoaErrorDomain";

// An error as the technical detail shows it: its type, its texts, and the
// domain, code and user-information keys of its platform form.
struct ErrorReport {
    std::string typeName;  // fully qualified
    std::string description;
    std::string localizedDescription;
    std::string domain;
    std::int64_t code = 0;
    std::vector<std::string> userInfoKeys;

    bool operator==(const ErrorReport&) const = default;
};

// An error of ours that says for itself how it reports; others are bridged:
// the sync client's errors by their case, decoding errors as the platform's
// coder errors, anything else under its type name with code 1.
class ReportableError {
public:
    virtual ~ReportableError() = default;
    virtual ErrorReport errorReport() const = 0;
};

ErrorReport errorReport(const std::exception_ptr& error);

// "Type: …", "Description: …", "Localized: …", then the domain and code
// (left out together for the Cocoa domain with code 0), then the sorted
// user-information keys when there are any; one line each.
std::string errorDetail(const std::exception_ptr& error);

// The message alone when the detail is empty, else the message, a blank line and the detail.
std::string messageWithDetail(std::string_view message, const std::exception_ptr& error);

}  // namespace tidewell
