#pragma once

#include "platform/appkit/Pasteboard.h"
#include "platform/logging/Logger.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::platform {

// The pasteboard of a program whose windows are served pages: a copy goes to
// the browser's clipboard of the page whose press made it, and is kept here
// too. A copy no page asked for stays within the program, which is logged.
class PagePasteboard final : public Pasteboard {
public:
    explicit PagePasteboard(Logger logger) : logger_(std::move(logger)) {}

    // Hands the text to the page whose press is being handled; false when none is.
    std::function<bool(std::string_view text)> copyToActingPage;

    void clearContents() override { contents_.reset(); }
    void setString(std::string text) override;
    std::optional<std::string> string() const override { return contents_; }

private:
    Logger logger_;
    std::optional<std::string> contents_;
};

}  // namespace tidewell::platform
