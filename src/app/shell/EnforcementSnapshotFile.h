#pragma once

#include "blocking/records/FocusSession.h"
#include "blocking/records/WebsiteBlockingSnapshot.h"
#include "platform/foundation/OwnedFile.h"
#include "platform/foundation/StandardDirectories.h"
#include "platform/logging/Logger.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace tidewell::platform {
class JsonObjectDecoder;
}

namespace tidewell::app {

// The focus session and routine snapshot last loaded for one signed-in
// subject: what enforcement falls back on after a start while the live
// queries have not delivered, for instance while the deployment is down.
struct EnforcementSnapshot {
    std::optional<std::string> subject{};
    std::optional<FocusSession> focusSession{};
    WebsiteBlockingSnapshot routines{};

    static EnforcementSnapshot fromJsonObject(platform::JsonObjectDecoder& object);

    bool operator==(const EnforcementSnapshot&) const = default;
};

// Keeps the last enforcement snapshot in an owner-only file in the data
// folder, written atomically when it changes. It holds no token. A file that
// cannot be read is set aside and never written over. A write that fails
// (a full disk) is tried again until the file holds what is kept. Main actor
// only.
class EnforcementSnapshotFile final {
public:
    static std::optional<std::filesystem::path> defaultFileURL(const platform::StandardDirectories& directories);

    // Reads what the file keeps.
    EnforcementSnapshotFile(std::filesystem::path file, std::chrono::system_clock::time_point now,
                            platform::Logger logger);

    const std::optional<EnforcementSnapshot>& kept() const { return kept_; }
    // Keeps `snapshot` when it differs from the one kept; true when it did.
    bool keep(EnforcementSnapshot snapshot);
    // Signing out: the file goes, and nothing is kept.
    void forget();
    // Writes again what an earlier write or removal failed to leave on disk.
    void retry();

private:
    // Brings the file in line with what is kept.
    void store();

    platform::OwnedFile file_;
    platform::Logger logger_;
    std::optional<EnforcementSnapshot> kept_;
    bool mayWrite_ = true;
    // The file does not hold what is kept: the last write or removal failed.
    bool stale_ = false;
};

}  // namespace tidewell::app
