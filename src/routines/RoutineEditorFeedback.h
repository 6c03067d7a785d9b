#pragma once

#include <string>

namespace tidewell {

// What the routine editor reports at its bottom edge.
struct RoutineEditorFeedback {
    enum class Kind {
        idle,    // nothing to report; the state after every edit
        saving,  // a save runs; nothing is shown for it
        saved,   // the last save succeeded
        failed,  // the last save or domain entry failed
    };

    Kind kind = Kind::idle;
    std::string message;

    static RoutineEditorFeedback idle() { return {}; }
    static RoutineEditorFeedback saving() { return {Kind::saving, {}}; }
    static RoutineEditorFeedback saved(std::string message) { return {Kind::saved, std::move(message)}; }
    static RoutineEditorFeedback failed(std::string message) { return {Kind::failed, std::move(message)}; }

    bool operator==(const RoutineEditorFeedback&) const = default;
};

}  // namespace tidewell
