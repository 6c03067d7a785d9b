#pragma once

#include <string>
#include <string_view>

namespace tidewell::platform {

// The per-run secret that every served page's path starts with: 256 random
// bits as 64 lowercase hexadecimal digits. It has no way to be printed, so it
// cannot slip into a log line; only `text` hands it out, for the page URL.
class PageSecret final {
public:
    static PageSecret generate();

    // Takes as long for every candidate of the right length, wherever it first differs.
    bool matches(std::string_view candidate) const;

    const std::string& text() const { return text_; }

private:
    explicit PageSecret(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

}  // namespace tidewell::platform
