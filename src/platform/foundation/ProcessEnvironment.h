/*
 * Declares one lookup interface for environment variables, so callers take a ProcessEnvironment
 * and can be given either the real environment or a map filled by hand. An unset variable is
 * nullopt, distinct from a set but empty one.
 */
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tidewell::platform {

// The process's environment variables, behind an interface tests can fill.
class ProcessEnvironment {
public:
    virtual ~ProcessEnvironment() = default;
    virtual std::optional<std::string> value(std::string_view name) const = 0;
};

// The environment this process was started with.
class SystemProcessEnvironment final : public ProcessEnvironment {
public:
    std::optional<std::string> value(std::string_view name) const override;
};

class InMemoryProcessEnvironment final : public ProcessEnvironment {
public:
    InMemoryProcessEnvironment() = default;
    explicit InMemoryProcessEnvironment(std::map<std::string, std::string, std::less<>> variables)
        : variables_(std::move(variables)) {}

    std::optional<std::string> value(std::string_view name) const override;
    void set(std::string name, std::string value) { variables_.insert_or_assign(std::move(name), std::move(value)); }

private:
    // std::less<> lets find take a string_view without building a std::string key.
    std::map<std::string, std::string, std::less<>> variables_;
};

}  // namespace tidewell::platform
