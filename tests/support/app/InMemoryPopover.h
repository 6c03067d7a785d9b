#pragma once

#include "app/shell/Popover.h"

#include <cstddef>

namespace tidewell::app {

// A popover for tests: whether it shows, how often it was shown, its content.
class InMemoryPopover final : public Popover {
public:
    bool isShown() const override { return shown; }
    void show() override {
        shown = true;
        ++showCount;
    }
    void close() override { shown = false; }
    void setContent(platform::ui::View newContent) override {
        content = std::move(newContent);
        ++contentSetCount;
    }

    bool shown = false;
    std::size_t showCount = 0;
    std::size_t contentSetCount = 0;
    platform::ui::View content;
};

}  // namespace tidewell::app
