#pragma once

#include <boost/system/system_error.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tidewell::localdeployment {

// What to tell someone starting the deployment when 127.0.0.1:`port`, which
// was to serve `purpose` ("the sync port"), cannot be listened on: the port
// and, for a port in use, the likely cause. Boost's own text names its source
// file, which helps no one here.
std::string listenFailureMessage(std::uint16_t port, std::string_view purpose, const boost::system::error_code& error);

// Runs `listen`, which listens on 127.0.0.1:`port` for `purpose`; a failure
// to listen is thrown again as a std::runtime_error in those words.
template <class Listen>
auto listeningFor(std::uint16_t port, std::string_view purpose, Listen&& listen) {
    try {
        return listen();
    } catch (const boost::system::system_error& failure) {
        throw std::runtime_error(listenFailureMessage(port, purpose, failure.code()));
    }
}

}  // namespace tidewell::localdeployment
