#pragma once

#include "app/shell/StatusItem.h"

#include <cstddef>

namespace tidewell::app {

// A status item for tests: keeps what it was last given and counts the draws.
class InMemoryStatusItem final : public StatusItem {
public:
    explicit InMemoryStatusItem(bool hasButton = true) : hasButton_(hasButton) {}

    bool hasButton() const override { return hasButton_; }
    void setAppearance(const StatusItemAppearance& newAppearance) override {
        appearance = newAppearance;
        ++drawCount;
    }
    void setAction(std::function<void()> newAction) override { action = std::move(newAction); }

    // What a click does.
    void press() const {
        if (action) action();
    }

    StatusItemAppearance appearance;
    std::size_t drawCount = 0;
    std::function<void()> action;

private:
    bool hasButton_;
};

}  // namespace tidewell::app
