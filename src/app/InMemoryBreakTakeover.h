/*
 * A test double for the break takeover. present and dismiss append to calls and update
 * presentedSession, and tests set previewing directly to exercise the refresh's preview rule.
 */
#pragma once

#include "app/BreakTakeoverPresenting.h"

#include <optional>
#include <vector>

namespace tidewell::app {

// A takeover for tests: records each present and dismiss, in order.
class InMemoryBreakTakeover final : public BreakTakeoverPresenting {
public:
    explicit InMemoryBreakTakeover(SkipBreak skip = {}) : skipBreak(std::move(skip)) {}

    bool isPreviewing() const override { return previewing; }
    void present(const FocusSession& session) override {
        calls.push_back("present");
        presentedSession = session;
    }
    void dismiss() override {
        calls.push_back("dismiss");
        // Dismissing also ends any preview and clears the session, so the next present starts from
        // nothing.
        previewing = false;
        presentedSession.reset();
    }

    SkipBreak skipBreak;
    bool previewing = false;
    std::optional<FocusSession> presentedSession;
    std::vector<std::string> calls;
};

}  // namespace tidewell::app
