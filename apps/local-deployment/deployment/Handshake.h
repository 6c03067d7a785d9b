#pragma once

#include <map>
#include <string>

namespace tidewell::deployment {

// A client's WebSocket upgrade request, as a server reads it.
struct Handshake {
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
};

}  // namespace tidewell::deployment
