/*
 * Words a failure to listen on a loopback port for the person starting the deployment.
 */
#include "ListenFailure.h"

#include <fmt/format.h>
#include <boost/asio/error.hpp>

namespace tidewell::localdeployment {

std::string listenFailureMessage(std::uint16_t port, std::string_view purpose, const boost::system::error_code& error) {
    if (error == boost::asio::error::address_in_use) {
        return fmt::format(
            "{} 127.0.0.1:{} is in use: most likely a local deployment already serves there. End it, "
            "or choose another port (0 picks a free one).",
            purpose, port);
    }
    // Other errors keep the error code's own message, with the purpose and the port in front.
    return fmt::format("cannot listen on {} 127.0.0.1:{}: {}", purpose, port, error.message());
}

}  // namespace tidewell::localdeployment
