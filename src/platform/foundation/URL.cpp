#include "platform/foundation/URL.h"

#include "platform/foundation/UnicodeText.h"

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/pct_string_view.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <boost/url/url.hpp>

#include <algorithm>

namespace tidewell::platform {
namespace {

// Boost 1.81 reads a host that starts with an IPv4 address, such as
// "1.2.3.4.nip.io", as that address and the rest of the authority as the
// path. A path after an authority is empty or starts with "/", so the misread
// shows itself; the host and port are then taken from the text and set again,
// which Boost's setters parse whole. Nothing when the text is no URI reference.
std::optional<boost::urls::url> parse(std::string_view text) {
    auto reference = boost::urls::parse_uri_reference(text);
    if (!reference) return std::nullopt;
    boost::urls::url url{*reference};
    const auto misreadPath = url.encoded_path();
    if (!url.has_authority() || misreadPath.empty() || misreadPath.starts_with('/')) return url;

    // A scheme holds no "/", so the first "//" opens the authority.
    const auto authorityStart = text.find("//") + 2;
    const auto authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
    auto hostAndPort = text.substr(authorityStart, authorityEnd - authorityStart);
    if (const auto at = hostAndPort.rfind('@'); at != std::string_view::npos) hostAndPort.remove_prefix(at + 1);
    // Bracketed IPv6 hosts are never misread, so the last ":" starts the port.
    const auto colon = hostAndPort.rfind(':');
    const auto pathEnd = std::min(text.find_first_of("?#", authorityEnd), text.size());
    try {
        url.set_encoded_host(hostAndPort.substr(0, colon));
        if (colon != std::string_view::npos) url.set_port(hostAndPort.substr(colon + 1));
        url.set_encoded_path(text.substr(authorityEnd, pathEnd - authorityEnd));
    } catch (const boost::system::system_error&) {
        return std::nullopt;
    }
    return url;
}

boost::urls::url parsed(const std::string& text) {
    // The text was checked when the URL was made.
    return parse(text).value();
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
    if (!parse(text)) return std::nullopt;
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
    const auto url = parsed(text_);
    if (!url.has_scheme()) return std::nullopt;
    return std::string{url.scheme()};
}

std::optional<std::string> URL::host() const {
    auto host = parsed(text_).host();
    if (host.empty()) return std::nullopt;
    return host;
}

std::string URL::path() const {
    return parsed(text_).path();
}

bool URL::hasLoopbackHost() const {
    const auto url = parsed(text_);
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
    const auto url = parsed(text_);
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
    auto url = parsed(text_);
    url.set_encoded_query(query);
    return URL{std::string{url.buffer()}};
}

URL URL::replacingPath(std::string_view path) const {
    auto url = parsed(text_);
    url.set_path(path);
    return URL{std::string{url.buffer()}};
}

}  // namespace tidewell::platform
