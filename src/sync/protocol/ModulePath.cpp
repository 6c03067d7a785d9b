/*
 * Parses and checks module paths and derives their flags and their ".js" form. split_path cuts the
 * text into components that are views into it, and each method that needs components splits the
 * stored text again. from_str validates the text before the private constructor sets the four
 * flags once. canonicalize and strip move between the short form and the ".js" form.
 */
#include "sync/protocol/ModulePath.h"

#include "sync/protocol/DiagnosticWriter.h"
#include "sync/protocol/PathComponent.h"

#include <optional>

namespace tidewell::sync {

namespace {

enum class ComponentKind { root, current_dir, parent_dir, normal };

struct Component {
    ComponentKind kind;
    std::string_view text;  // a view into the path text
};

// The parts of a path text, read the way a Unix path is: empty pieces and
// inner "." pieces are skipped; a leading "." is the current directory.
struct PathParts {
    std::vector<Component> components;
    std::optional<std::string_view> file_name;
    std::optional<std::string_view> extension;
};

PathParts split_path(std::string_view text) {
    PathParts parts;
    std::size_t start = 0;
    if (text.starts_with('/')) {
        parts.components.push_back({ComponentKind::root, text.substr(0, 1)});
        start = 1;
    }
    // `<=` lets the loop read the piece after the last slash. For example, "a/./b/" yields a and
    // b, because the inner "." and the final empty piece are skipped.
    while (start <= text.size()) {
        const auto slash = std::min(text.find('/', start), text.size());
        const auto piece = text.substr(start, slash - start);
        if (piece == "..") {
            parts.components.push_back({ComponentKind::parent_dir, piece});
        } else if (piece == ".") {
            // Only a "." at the very start is kept, so "./x" is refused later while "a/./x" reads
            // as a then x.
            if (start == 0) parts.components.push_back({ComponentKind::current_dir, piece});
        } else if (!piece.empty()) {
            parts.components.push_back({ComponentKind::normal, piece});
        }
        start = slash + 1;
    }
    // Only a normal last component is a file name, so "a/.." and "/" have none.
    if (!parts.components.empty() && parts.components.back().kind == ComponentKind::normal) {
        const auto name = parts.components.back().text;
        parts.file_name = name;
        // `dot != 0` gives a name like ".env" no extension, while "a.b.js" takes "js" after its
        // last dot.
        if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) {
            parts.extension = name.substr(dot + 1);
        }
    }
    return parts;
}

// Where the file name ends in `text`: anything after it (a trailing "/") is
// dropped when the extension changes.
std::size_t file_name_end(std::string_view text, std::string_view file_name) {
    // file_name views into text, so its offset comes from the pointers. For example, "a/b/" with
    // name b gives 3, so the canonical form is "a/b.js".
    return static_cast<std::size_t>(file_name.data() - text.data()) + file_name.size();
}

std::string with_js_extension(std::string_view text, const PathParts& parts) {
    if (parts.extension) return std::string(text);
    // An extension is never replaced, only added when there is none.
    return std::string(text.substr(0, file_name_end(text, *parts.file_name))) + ".js";
}

std::string_view component_name(ComponentKind kind) {
    // Only the current-directory and parent-directory kinds reach here.
    return kind == ComponentKind::current_dir ? "CurDir" : "ParentDir";
}

}  // namespace

ProtocolResult<ModulePath> ModulePath::from_str(std::string_view text) {
    const auto parts = split_path(text);
    if (!parts.file_name) return protocol_error("Module path " + std::string(text) + " doesn't have a filename.");
    if (parts.extension && *parts.extension != "js") {
        return protocol_error("Module path (" + std::string(text) + ") has an extension that isn't 'js'.");
    }
    for (const auto& component : parts.components) {
        if (component.kind == ComponentKind::root) {
            return protocol_error("Module paths must be relative (" + std::string(text) + " is absolute).");
        }
        if (component.kind != ComponentKind::normal) {
            return protocol_error("Invalid path component " + std::string(component_name(component.kind)) + " in " +
                                  std::string(text) + ".");
        }
    }
    // The last component is checked as it is in the canonical text, so its
    // ".js" counts towards the length limit.
    for (std::size_t index = 0; index < parts.components.size(); ++index) {
        const bool is_last = index + 1 == parts.components.size();
        // For example, "dir/file" checks "dir" and then "file.js".
        const auto component = std::string(parts.components[index].text) + (is_last && !parts.extension ? ".js" : "");
        if (auto checked = check_valid_path_component(component); !checked) {
            return pass_error(checked);
        }
    }
    // The stored text stays as given, trailing slash included.
    return ModulePath(std::string(text));
}

ModulePath::ModulePath(std::string text) : text_(std::move(text)) {
    const auto parts = split_path(text_);
    const auto component = [&parts](std::size_t index) {
        return index < parts.components.size() ? parts.components[index].text : std::string_view();
    };
    is_system_ = component(0) == "_system";
    is_deps_ = component(0) == "_deps" || (component(0) == "actions" && component(1) == "_deps");
    const auto canonical = with_js_extension(text_, parts);
    // Comparing the canonical text makes "http" and "http.js" alike.
    is_http_ = canonical == "http.js";
    is_cron_ = canonical == "crons.js";
}

std::vector<std::string_view> ModulePath::components() const {
    std::vector<std::string_view> names;
    for (const auto& component : split_path(text_).components) names.push_back(component.text);
    return names;
}

CanonicalizedModulePath ModulePath::canonicalize() const {
    return CanonicalizedModulePath(ModulePath(with_js_extension(text_, split_path(text_))));
}

ProtocolResult<CanonicalizedModulePath> ModulePath::assume_canonicalized() const {
    const auto extension = split_path(text_).extension;
    // An absent extension compares unequal to "js".
    if (extension == "js") return CanonicalizedModulePath(*this);
    std::string message = "Path ";
    append_quoted(message, text_);
    message += extension ? " doesn't have a '.js' extension." : " doesn't have an extension.";
    return protocol_error(std::move(message));
}

ProtocolResult<CanonicalizedModulePath> CanonicalizedModulePath::from_str(std::string_view text) {
    auto path = ModulePath::from_str(text);
    if (!path) return pass_error(path);
    return path->canonicalize();
}

ModulePath CanonicalizedModulePath::strip() const {
    const auto& text = path_.as_str();
    const auto parts = split_path(text);
    const auto name = *parts.file_name;
    // The name always holds a dot here. For example, "dir/f.js" gives 8 - 4 + 1 = 5, so the result
    // is "dir/f".
    const auto stem_end = file_name_end(text, name) - name.size() + name.rfind('.');
    return ModulePath(text.substr(0, stem_end));
}

}  // namespace tidewell::sync
