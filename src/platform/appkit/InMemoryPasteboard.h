#pragma once

#include "platform/appkit/Pasteboard.h"

namespace tidewell::platform {

// A pasteboard inside the program: what is copied can be pasted only within it.
class InMemoryPasteboard final : public Pasteboard {
public:
    void clearContents() override { contents_.reset(); }
    void setString(std::string text) override { contents_ = std::move(text); }
    std::optional<std::string> string() const override { return contents_; }

private:
    std::optional<std::string> contents_;
};

}  // namespace tidewell::platform
