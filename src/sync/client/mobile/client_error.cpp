#include "sync/client/mobile/client_error.h"

namespace tidewell::sync {

std::string ClientError::to_string() const {
    struct Display {
        std::string operator()(const InternalError& e) const { return "InternalError: " + e.msg; }
        std::string operator()(const ConvexError& e) const { return "ConvexError: " + e.data; }
        std::string operator()(const ServerError& e) const { return "ServerError: " + e.msg; }
    };
    return std::visit(Display{}, error);
}

}  // namespace tidewell::sync
