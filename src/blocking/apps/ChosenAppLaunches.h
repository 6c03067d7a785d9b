#pragma once

#include "blocking/apps/MacAppBlockingSelectionStore.h"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell {

// Reads the application folders elsewhere, then has the store remember what
// each chosen application's entry names to start it. Run at start, so that a
// selection from an older file learns its launch before its entry can be
// hidden, removed or renamed, not only once something blocks it; one whose
// entry was already hidden (deleted) learns it from the entry's file, which is
// still there. Does nothing when nothing is chosen or the store has gone.
boost::asio::awaitable<void> rememberChosenAppLaunches(std::weak_ptr<MacAppBlockingSelectionStore> store,
                                                       std::vector<std::filesystem::path> applicationFolders,
                                                       std::optional<std::string> ownBundleIdentifier);

}  // namespace tidewell
