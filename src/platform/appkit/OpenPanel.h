#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::platform {

// How an open panel is set up.
struct OpenPanelOptions {
    bool allowsMultipleSelection = false;
    bool canChooseDirectories = true;
    bool canChooseFiles = true;
    std::filesystem::path directoryURL{};
    // File name extensions without the dot; every file when empty.
    std::vector<std::string> allowedFileExtensions{};
    bool treatsFilePackagesAsDirectories = false;
    std::string prompt{};

    bool operator==(const OpenPanelOptions&) const = default;
};

struct OpenPanelResult {
    enum class Response { ok, cancel };
    Response response = Response::cancel;
    std::vector<std::filesystem::path> urls{};

    static OpenPanelResult cancelled() { return {}; }
    bool operator==(const OpenPanelResult&) const = default;
};

// Asks the user for files without blocking the main actor: `begin` returns at
// once and `completion` runs later on the main actor, exactly once.
class OpenPanel {
public:
    virtual ~OpenPanel() = default;
    virtual void begin(OpenPanelOptions options, std::function<void(OpenPanelResult)> completion) = 0;
};

}  // namespace tidewell::platform
