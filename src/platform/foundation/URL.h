#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform {

struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const URLQueryItem&) const = default;
};

// A URL or relative reference, kept as the text it was made from.
class URL final {
public:
    // Nothing when the text is not a URI reference.
    static std::optional<URL> fromString(std::string_view text);

    // "file://" and the absolute path, percent-encoded where a path must be.
    static URL fromFilePath(const std::filesystem::path& absolutePath);

    const std::string& absoluteString() const { return text_; }

    // As written, case included; nothing for a relative reference.
    std::optional<std::string> scheme() const;

    // Percent-decoded; nothing when the URL names no host or an empty one.
    std::optional<std::string> host() const;
    // Percent-decoded.
    std::string path() const;
    // Whether the host is "localhost" or a loopback address (127.0.0.0/8, ::1).
    bool hasLoopbackHost() const;
    // Percent-decoded, in order; nothing when the URL has no query. A "+" stays a "+".
    std::optional<std::vector<URLQueryItem>> queryItems() const;

    // The same URL with its query made of exactly these items. Names and values
    // are percent-encoded beyond the unreserved characters, so that "&", "=",
    // "+", "#" and "%" come back unchanged from `queryItems`.
    URL replacingQueryItems(const std::vector<URLQueryItem>& items) const;
    // The same URL with this path, percent-encoded where a path must be.
    URL replacingPath(std::string_view path) const;

    bool operator==(const URL&) const = default;

private:
    explicit URL(std::string text) : text_(std::move(text)) {}

    std::string text_;
};

}  // namespace tidewell::platform
