#pragma once

#include "sync/protocol/ProtocolError.h"

#include <string>
#include <string_view>
#include <vector>

namespace tidewell::sync {

class CanonicalizedModulePath;

// A relative path of a backend source module, kept as the text it was parsed
// from, with or without ".js".
class ModulePath final {
public:
    static ProtocolResult<ModulePath> from_str(std::string_view text);

    const std::string& as_str() const { return text_; }
    std::vector<std::string_view> components() const;

    bool is_system() const { return is_system_; }
    bool is_deps() const { return is_deps_; }
    bool is_http() const { return is_http_; }
    bool is_cron() const { return is_cron_; }

    // With the extension "js" added when the file name has none.
    CanonicalizedModulePath canonicalize() const;
    // Only when the file name already has the extension "js".
    ProtocolResult<CanonicalizedModulePath> assume_canonicalized() const;

    friend bool operator==(const ModulePath&, const ModulePath&) = default;

private:
    friend class CanonicalizedModulePath;
    explicit ModulePath(std::string text);

    std::string text_;
    bool is_system_ = false;
    bool is_deps_ = false;
    bool is_http_ = false;
    bool is_cron_ = false;
};

// A module path whose file name has the extension "js".
class CanonicalizedModulePath final {
public:
    static ProtocolResult<CanonicalizedModulePath> from_str(std::string_view text);

    const std::string& as_str() const { return path_.as_str(); }
    const ModulePath& path() const { return path_; }

    // The short form, without the ".js".
    ModulePath strip() const;

    friend bool operator==(const CanonicalizedModulePath&, const CanonicalizedModulePath&) = default;

private:
    friend class ModulePath;
    explicit CanonicalizedModulePath(ModulePath path) : path_(std::move(path)) {}

    ModulePath path_;
};

}  // namespace tidewell::sync
