#include "platform/foundation/URL.h"

#include "platform/foundation/UnicodeText.h"

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/pct_string_view.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url.hpp>

namespace tidewell::platform {
namespace {

boost::urls::url_view view(const std::string& text) {
    // The text was checked when the URL was made.
    return boost::urls::parse_uri_reference(text).value();
}

std::string percentEncoded(std::string_view text) {
    return boost::urls::encode(text, boost::urls::unreserved_chars);
}

std::string percentDecoded(std::string_view text) {
    // The text was checked when the URL was made, so every escape is whole.
    return boost::urls::make_pct_string_view(text).value().decode(boost::urls::encoding_opts{false, false, false});
}

}  // namespace

std::optional<URL> URL::fromString(std::string_view text) {
    if (!boost::urls::parse_uri_reference(text)) return std::nullopt;
    return URL{std::string{text}};
}

URL URL::fromFilePath(const std::filesystem::path& absolutePath) {
    boost::urls::url url;
    url.set_scheme("file");
    url.set_encoded_host("");
    url.set_path(absolutePath.string());
    return URL{std::string{url.buffer()}};
}

std::optional<std::string> URL::scheme() const {
    const auto url = view(text_);
    if (!url.has_scheme()) return std::nullopt;
    return std::string{url.scheme()};
}

std::optional<std::string> URL::host() const {
    auto host = view(text_).host();
    if (host.empty()) return std::nullopt;
    return host;
}

std::string URL::path() const {
    return view(text_).path();
}

bool URL::hasLoopbackHost() const {
    const auto url = view(text_);
    // Boost 1.81 reads "http://127.0.0.1.example.com/" as the host 127.0.0.1
    // and the path ".example.com/", which no path after a host can be.
    if (const auto path = url.encoded_path(); !path.empty() && !path.starts_with('/')) return false;
    switch (url.host_type()) {
        case boost::urls::host_type::ipv4:
            return url.host_ipv4_address().is_loopback();
        case boost::urls::host_type::ipv6:
            return url.host_ipv6_address().is_loopback();
        case boost::urls::host_type::name:
            return lowercased(url.host()) == "localhost";
        default:
            return false;
    }
}

std::optional<std::vector<URLQueryItem>> URL::queryItems() const {
    const auto url = view(text_);
    if (!url.has_query()) return std::nullopt;
    // Split by hand: Boost 1.81's parameter iterator never ends on an empty
    // query followed by a fragment ("a?#b").
    std::vector<URLQueryItem> items;
    std::string_view query = url.encoded_query();
    while (true) {
        const auto end = query.find('&');
        const auto item = query.substr(0, end);
        const auto equals = item.find('=');
        items.push_back(
            {percentDecoded(item.substr(0, equals)),
             equals == std::string_view::npos ? std::nullopt : std::optional{percentDecoded(item.substr(equals + 1))}});
        if (end == std::string_view::npos) return items;
        query.remove_prefix(end + 1);
    }
}

URL URL::replacingQueryItems(const std::vector<URLQueryItem>& items) const {
    std::string query;
    for (const auto& item : items) {
        // Tested by position, not by text: an item with an empty name writes nothing.
        if (&item != &items.front()) query += '&';
        query += percentEncoded(item.name);
        if (item.value) query += '=' + percentEncoded(*item.value);
    }
    boost::urls::url url{view(text_)};
    url.set_encoded_query(query);
    return URL{std::string{url.buffer()}};
}

URL URL::replacingPath(std::string_view path) const {
    boost::urls::url url{view(text_)};
    url.set_path(path);
    return URL{std::string{url.buffer()}};
}

}  // namespace tidewell::platform
