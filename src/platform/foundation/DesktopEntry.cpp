/*
 * Loads one group of a key file through GLib's GKeyFile into a sorted map of resolved string
 * values, and handles an Exec value's arguments in both directions. read checks that the path is a
 * regular file, reads it whole and passes the text to parse. The deleter structs let unique_ptr
 * release GLib's key file and string arrays on every return. desktopEntryExecArgument quotes and
 * escapes one argument for writing, while desktopEntryExecArguments splits a command back into its
 * arguments.
 */
#include "platform/foundation/DesktopEntry.h"

#include "platform/foundation/GLibHandles.h"
#include "platform/foundation/OwnedFile.h"

#include <glib.h>

#include <memory>

namespace tidewell::platform {

namespace {

struct GKeyFileRelease {
    void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};
struct GStringsRelease {
    void operator()(gchar** strings) const { g_strfreev(strings); }
};

}  // namespace

std::optional<DesktopEntry> DesktopEntry::read(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const auto text = OwnedFile(file).read();
    // Both the read's result and the value inside it must be present; otherwise there is no entry.
    if (!text || !*text) return std::nullopt;
    return parse(**text);
}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text, const char* group) {
    const std::unique_ptr<GKeyFile, GKeyFileRelease> file(g_key_file_new());
    // Every locale's keys stay, each under its own key ("Name[de]").
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        return std::nullopt;
    const std::unique_ptr<gchar*, GStringsRelease> keys(g_key_file_get_keys(file.get(), group, nullptr, nullptr));
    // A null key list means the group is not in the file.
    if (!keys) return std::nullopt;
    DesktopEntry entry;
    for (gchar** key = keys.get(); *key; ++key) {
        // An unknown escape is kept as written, as GLib hands it back beside its complaint.
        GError* unknownEscape = nullptr;
        const std::unique_ptr<gchar, decltype(&g_free)> value(
            g_key_file_get_string(file.get(), group, *key, &unknownEscape), &g_free);
        // Owns the error so it is freed whether or not a value came back; a key with no value is
        // skipped.
        const GErrorPointer complaint(unknownEscape);
        if (value) entry.values_.emplace(*key, value.get());
    }
    return entry;
}

std::optional<std::string> DesktopEntry::value(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

// For example, the argument 50% $x is written as "50%% \\$x".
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
    // Drops a word that was only a field code; an empty quoted pair still counts as an argument,
    // since the quote sets inArgument.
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
            // Inside quotes a backslash takes the next character literally; a trailing backslash
            // or '%' is kept as written.
            argument += command[++index];
        } else if (character == '%' && index + 1 < command.size()) {
            // "%%" is a percent sign; a field code that stands alone drops its argument.
            if (command[++index] == '%') {
                argument += '%';
            } else {
                // A code inside a word, as in --file=%f, is dropped and the rest of the word kept
                // as "--file="; only a code forming a whole unquoted word removes the argument, so
                // "app %U" yields just app.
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
