#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace tidewell::localdeployment {

// The routines query's value as JSON text, as its value's `dump()` writes
// it: each routine with the blocklists it names, in the order it names them,
// as `blocklistValue` makes them. Each blocklist is written once however many
// routines name it, and the text is put together in one pass at its size: at
// the limits a blocklist is a megabyte and every routine may name every one,
// and building and writing that as one tree held up every other client.
std::string routinesValueText(const nlohmann::json& account,
                              const std::function<nlohmann::json(const nlohmann::json& blocklist)>& blocklistValue);

}  // namespace tidewell::localdeployment
