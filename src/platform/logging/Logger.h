/*
 * Makes every log argument declare at compile time whether it may be shown. Public and Private
 * wrap a reference, and LogArgument rejects any argument that is not wrapped. The formatters at
 * the end print Public as its own type would and Private as a placeholder. Each level method
 * formats with fmt and hands the text to write, which builds a LogEntry for the sink.
 */
#pragma once

#include "platform/logging/LogSink.h"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tidewell::platform {

inline constexpr std::string_view tidewellLogSubsystem = "com.tidewellworks.macos";

// A log argument that may appear in the clear.
template <typename T>
struct Public {
    // Only a reference, so the wrapper must be used within the same full expression, as the level
    // methods do within one call.
    const T& value;
};
template <typename T>
Public(const T&) -> Public<T>;

// A log argument that never reaches the log; it shows as "<private>".
template <typename T>
struct Private {
    const T& value;
};
template <typename T>
Private(const T&) -> Private<T>;

// False for everything but Public and Private. The concept strips cv and reference qualifiers
// first, so a forwarded const Public<T>& still counts.
template <typename T>
inline constexpr bool isMarkedLogArgument = false;
template <typename T>
inline constexpr bool isMarkedLogArgument<Public<T>> = true;
template <typename T>
inline constexpr bool isMarkedLogArgument<Private<T>> = true;

// Every argument states whether it may be shown, so nothing leaks by default.
template <typename T>
concept LogArgument = isMarkedLogArgument<std::remove_cvref_t<T>>;

// A handle on the unified log for one subsystem and category:
//   logger.error("Browser redirect check failed: {}", Private{description});
class Logger final {
public:
    // A sink passed here must not be null, because write calls through it without a check.
    Logger(std::string subsystem, std::string category, std::shared_ptr<LogSink> sink = defaultSink());

    // fmt::format_string checks the format against the argument types at compile time, so a wrong
    // placeholder count fails the build.
    template <LogArgument... Arguments>
    void debug(fmt::format_string<Arguments...> format, Arguments&&... arguments) const {
        write(LogLevel::debug, fmt::format(format, std::forward<Arguments>(arguments)...));
    }

    template <LogArgument... Arguments>
    void info(fmt::format_string<Arguments...> format, Arguments&&... arguments) const {
        write(LogLevel::info, fmt::format(format, std::forward<Arguments>(arguments)...));
    }

    template <LogArgument... Arguments>
    void notice(fmt::format_string<Arguments...> format, Arguments&&... arguments) const {
        write(LogLevel::notice, fmt::format(format, std::forward<Arguments>(arguments)...));
    }

    template <LogArgument... Arguments>
    void error(fmt::format_string<Arguments...> format, Arguments&&... arguments) const {
        write(LogLevel::error, fmt::format(format, std::forward<Arguments>(arguments)...));
    }

    template <LogArgument... Arguments>
    void fault(fmt::format_string<Arguments...> format, Arguments&&... arguments) const {
        write(LogLevel::fault, fmt::format(format, std::forward<Arguments>(arguments)...));
    }

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

private:
    static std::shared_ptr<LogSink> defaultSink();
    void write(LogLevel level, std::string message) const;

    std::string subsystem_;
    std::string category_;
    std::shared_ptr<LogSink> sink_;
};

}  // namespace tidewell::platform

// Inheriting formatter<T> lets a Public argument take T's format specs, such as {:>8} for a
// number.
template <typename T>
struct fmt::formatter<tidewell::platform::Public<T>> : fmt::formatter<T> {
    auto format(const tidewell::platform::Public<T>& argument, fmt::format_context& context) const {
        return fmt::formatter<T>::format(argument.value, context);
    }
};

template <typename T>
struct fmt::formatter<tidewell::platform::Private<T>> : fmt::formatter<std::string_view> {
    // The wrapped value is never read; any width or fill spec applies to the placeholder text.
    auto format(const tidewell::platform::Private<T>&, fmt::format_context& context) const {
        return fmt::formatter<std::string_view>::format("<private>", context);
    }
};
