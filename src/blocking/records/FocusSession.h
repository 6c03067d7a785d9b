/*
 * Declares the focus-session record and its state and timer-mode enumerations, each with a
 * rawValue and fromRawValue pair for the backend's strings. The record decodes with fromJsonObject
 * and encodes with toJson, and equality compares every member.
 */
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/Instant.h"

namespace tidewell::platform {
class JsonObjectDecoder;
}

namespace tidewell {

enum class FocusSessionState { idle, focus, breakSession };

// The cases fromRawValue offers its lookup, so every state must be listed here to be decodable.
inline constexpr std::array allFocusSessionStates{FocusSessionState::idle, FocusSessionState::focus,
                                                  FocusSessionState::breakSession};

std::string_view rawValue(FocusSessionState state);
std::optional<FocusSessionState> fromRawValue(std::type_identity<FocusSessionState>, std::string_view text);

enum class TimerMode { countdown, countUp };

// Plays the same role for timer modes.
inline constexpr std::array allTimerModes{TimerMode::countdown, TimerMode::countUp};

std::string_view rawValue(TimerMode mode);
std::optional<TimerMode> fromRawValue(std::type_identity<TimerMode>, std::string_view text);

// The account's focus-session document.
struct FocusSession {
    std::string id{};
    FocusSessionState state = FocusSessionState::idle;
    std::optional<platform::Instant> periodStartTime{};
    std::optional<platform::Instant> periodEndTime{};
    // Absent when the document had no blockingEnabled key, which differs from false.
    std::optional<bool> blockingEnabled{};
    std::optional<TimerMode> timerMode{};
    std::vector<std::string> blocklistIds{};

    static FocusSession fromJsonObject(platform::JsonObjectDecoder& object);
    // The backend's form, which `fromJsonObject` reads back.
    nlohmann::json toJson() const;

    bool operator==(const FocusSession&) const = default;
};

}  // namespace tidewell
