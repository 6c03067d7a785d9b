#include "blocking/apps/RuntimeInvocation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace tidewell {
namespace {

// What the value of an option is to the reading.
enum class Value { skipped, code, module, title };

struct ValuedOption {
    std::string_view name;
    Value value;
};

struct Family {
    std::string_view name;
    // Another name the family's program goes by.
    std::string_view alias;
    std::span<const ValuedOption> options;
    // Short options group ("-Bm tool"), and one's value may follow it in the
    // same argument ("-Wignore").
    bool groupsShortOptions = false;
};

constexpr std::array<ValuedOption, 11> nodeOptions{{
    {"-r", Value::skipped},
    {"--require", Value::skipped},
    {"--import", Value::skipped},
    {"--loader", Value::skipped},
    {"--experimental-loader", Value::skipped},
    {"--title", Value::title},
    {"-e", Value::code},
    {"--eval", Value::code},
    {"-p", Value::code},
    {"--print", Value::code},
    {"-pe", Value::code},
}};

constexpr std::array<ValuedOption, 4> pythonOptions{{
    {"-m", Value::module},
    {"-c", Value::code},
    {"-W", Value::skipped},
    {"-X", Value::skipped},
}};

// Electron takes node's preloads.
constexpr std::array<ValuedOption, 2> electronOptions{{
    {"-r", Value::skipped},
    {"--require", Value::skipped},
}};

const std::array<Family, 3> families{{
    {"node", "nodejs", nodeOptions},
    {"python", {}, pythonOptions, true},
    {"electron", {}, electronOptions},
}};

const Family* familyOf(std::string_view program) {
    const auto family = programFamily(program);
    const auto found = std::ranges::find_if(families, [family](const Family& each) {
        return !family.empty() && (family == each.name || family == each.alias);
    });
    return found == families.end() ? nullptr : &*found;
}

const ValuedOption* valuedOption(const Family& family, std::string_view name) {
    const auto found = std::ranges::find(family.options, name, &ValuedOption::name);
    return found == family.options.end() ? nullptr : &*found;
}

// The option that takes a value an argument gives, with that value where
// the argument holds it too ("--title=myapp", "-Wignore"; "-Bm" holds none).
struct GivenOption {
    const ValuedOption* option = nullptr;
    std::optional<std::string> value;
};

GivenOption givenOption(const Family& family, std::string_view argument) {
    if (argument.starts_with("--")) {
        const auto equals = argument.find('=');
        if (equals == std::string_view::npos) return {valuedOption(family, argument), std::nullopt};
        return {valuedOption(family, argument.substr(0, equals)), std::string(argument.substr(equals + 1))};
    }
    if (const auto* option = valuedOption(family, argument)) return {option, std::nullopt};
    if (!family.groupsShortOptions) return {};
    for (std::size_t letter = 1; letter < argument.size(); ++letter) {
        if (const auto* option = valuedOption(family, std::string{'-', argument[letter]})) {
            const auto rest = argument.substr(letter + 1);
            return {option, rest.empty() ? std::nullopt : std::optional<std::string>(rest)};
        }
    }
    return {};
}

// A node process that named itself shows its title alone, the rest of its
// command line blanked: no longer its program's name, nor followed by anything.
bool showsATitle(const Family& family, std::span<const std::string> arguments) {
    if (arguments.empty() || arguments.front().empty()) return false;
    if (std::ranges::none_of(family.options, [](const ValuedOption& option) { return option.value == Value::title; }))
        return false;
    if (familyOf(std::filesystem::path(arguments.front()).filename().string()) == &family) return false;
    return std::ranges::all_of(arguments.subspan(1), [](const std::string& argument) { return argument.empty(); });
}

}  // namespace

std::string_view programFamily(std::string_view name) {
    while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) || name.back() == '.'))
        name.remove_suffix(1);
    return name;
}

RuntimeInvocation RuntimeInvocation::of(std::string_view program, std::span<const std::string> arguments) {
    RuntimeInvocation invocation;
    const Family* family = familyOf(program);
    if (family && showsATitle(*family, arguments)) {
        invocation.title = arguments.front();
        return invocation;
    }
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (!argument.starts_with('-')) {
            // An empty operand names no file, not the working folder.
            if (!argument.empty()) invocation.file = argument;
            break;
        }
        if (!family) continue;
        auto [option, value] = givenOption(*family, argument);
        if (!option) continue;
        if (!value && index + 1 < arguments.size()) value = arguments[++index];
        switch (option->value) {
            case Value::skipped:
                break;
            case Value::code:
                invocation.runsCode = true;
                return invocation;
            case Value::module:
                invocation.module = std::move(value);
                return invocation;
            case Value::title:
                if (value && !value->empty()) invocation.title = std::move(value);
                break;
        }
    }
    return invocation;
}

}  // namespace tidewell
