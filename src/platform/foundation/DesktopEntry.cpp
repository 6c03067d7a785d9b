#include "platform/foundation/DesktopEntry.h"

#include "platform/foundation/OwnedFile.h"

namespace tidewell::platform {

namespace {

std::string_view trimmedSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "\s", "\n", "\t", "\r" and "\\"; any other backslash stays as written.
std::string unescaped(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value[index] != '\\' || index + 1 == value.size()) {
            result += value[index];
            continue;
        }
        switch (value[index + 1]) {
            case 's':
                result += ' ';
                break;
            case 'n':
                result += '\n';
                break;
            case 't':
                result += '\t';
                break;
            case 'r':
                result += '\r';
                break;
            case '\\':
                result += '\\';
                break;
            default:
                result += value.substr(index, 2);
                break;
        }
        ++index;
    }
    return result;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::read(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const auto text = OwnedFile(file).read();
    if (!text || !*text) return std::nullopt;
    return parse(**text);
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text, std::string_view group) {
    DesktopEntry entry;
    bool foundMainGroup = false;
    bool inMainGroup = false;
    while (!text.empty()) {
        const auto lineEnd = text.find('\n');
        const std::string_view line = trimmedSpaces(text.substr(0, lineEnd));
        text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);

        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == group && !foundMainGroup;
            foundMainGroup = foundMainGroup || inMainGroup;
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos) continue;
        const auto key = trimmedSpaces(line.substr(0, equals));
        // The first occurrence of a key counts, as desktop environments read it.
        entry.values_.emplace(std::string(key), unescaped(trimmedSpaces(line.substr(equals + 1))));
    }
    if (!foundMainGroup) return std::nullopt;
    return entry;
}

std::optional<std::string> DesktopEntry::value(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

std::string desktopEntryExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char character : argument) {
        switch (character) {
            // Escaped for the quoting, then the backslash escaped for the file.
            case '"':
                quoted += "\\\\\"";
                break;
            case '`':
                quoted += "\\\\`";
                break;
            case '$':
                quoted += "\\\\$";
                break;
            case '\\':
                quoted += "\\\\\\\\";
                break;
            case '%':
                quoted += "%%";
                break;
            case '\n':
                quoted += "\\n";
                break;
            default:
                quoted += character;
        }
    }
    return quoted + '"';
}

std::vector<std::string> desktopEntryExecArguments(std::string_view command) {
    std::vector<std::string> arguments;
    std::string argument;
    bool inArgument = false;
    bool quoted = false;
    bool fieldCode = false;
    const auto finish = [&] {
        if (inArgument && !fieldCode) arguments.push_back(argument);
        argument.clear();
        inArgument = fieldCode = false;
    };
    for (std::size_t index = 0; index < command.size(); ++index) {
        const char character = command[index];
        if (!quoted && (character == ' ' || character == '\t')) {
            finish();
            continue;
        }
        inArgument = true;
        if (character == '"') {
            quoted = !quoted;
        } else if (quoted && character == '\\' && index + 1 < command.size()) {
            argument += command[++index];
        } else if (character == '%' && index + 1 < command.size()) {
            // "%%" is a percent sign; a field code that stands alone drops its argument.
            if (command[++index] == '%') {
                argument += '%';
            } else {
                fieldCode = !quoted && argument.empty() &&
                            (index + 1 == command.size() || command[index + 1] == ' ' || command[index + 1] == '\t');
            }
        } else {
            argument += character;
        }
    }
    finish();
    return arguments;
}

}  // namespace tidewell::platform
