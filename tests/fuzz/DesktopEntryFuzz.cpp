// Desktop entries as the discovery of installed applications finds them in an
// application folder. An input holds up to four files separated by NUL bytes,
// each its file name, a line break and its contents. Whatever is listed can be
// chosen for blocking as listed, and a search for its name finds it.
#include "blocking/apps/MacBlockedApp.h"
#include "blocking/apps/MacInstalledApp.h"
#include "blocking/apps/MacInstalledAppStore.h"
#include "support/fuzz/FuzzDriver.h"

#include <algorithm>

namespace tidewell::fuzzing {
namespace {

constexpr std::size_t maximumFiles = 4;
const std::optional<std::string> ownBundleIdentifier = "com.tidewellworks.macos";

bool isFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

void fuzzOneInput(std::string_view input) {
    const auto applications = freshScratchFolder() / "applications";
    std::filesystem::create_directory(applications);
    auto files = split(input, '\0');
    files.resize(std::min(files.size(), maximumFiles));
    for (const auto file : files) {
        const auto lineEnd = std::min(file.find('\n'), file.size());
        const auto name = file.substr(0, lineEnd);
        if (!isFileName(name)) continue;
        writeFile(applications / name, file.substr(std::min(lineEnd + 1, file.size())));
    }

    const auto apps = MacInstalledAppStore::discoverApps({applications}, ownBundleIdentifier, [] { return false; });
    for (const auto& app : apps) {
        require(!app.bundleIdentifier.empty(), "a listed application has an identifier");
        (void)app.pickerState({}, ownBundleIdentifier);
        const auto chosen = MacBlockedApp::fromAppBundle(app.appURL, platform::Instant{}, ownBundleIdentifier);
        require(chosen && chosen->bundleIdentifier == app.bundleIdentifier && chosen->displayName == app.displayName,
                "a listed application can be chosen as listed");
        const auto found = filterInstalledApps(apps, app.displayName);
        require(std::ranges::find(found, app) != found.end(), "a search for its name finds a listed application");
    }
}

}  // namespace tidewell::fuzzing
