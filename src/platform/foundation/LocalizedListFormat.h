#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform {

// Joins texts shown to the user into one list under the rules of a locale:
// "A, B, and C" in American English, "A, B et C" in French.
class LocalizedListFormat final {
public:
    // The locale of the process environment: LC_ALL, else LC_MESSAGES, else LANG.
    static const LocalizedListFormat& current();

    // `localeIdentifier` such as "fr_FR.UTF-8" or "de"; POSIX and C use the root rules.
    explicit LocalizedListFormat(std::string_view localeIdentifier);
    ~LocalizedListFormat();
    LocalizedListFormat(const LocalizedListFormat&) = delete;
    LocalizedListFormat& operator=(const LocalizedListFormat&) = delete;

    // Texts are UTF-8; safe to call from any thread.
    std::string format(const std::vector<std::string>& items) const;

private:
    struct Formatter;
    std::unique_ptr<Formatter> formatter_;
};

}  // namespace tidewell::platform
