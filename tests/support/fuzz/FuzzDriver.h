#pragma once

// The one entry point of every fuzz target. A target defines `fuzzOneInput`;
// the driver hands it each input as text.

#include "platform/logging/Logger.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace tidewell::fuzzing {

void fuzzOneInput(std::string_view input);

// A broken invariant: prints what broke and aborts, so libFuzzer keeps the input.
void require(bool condition, std::string_view invariant);

// The input cut at every `separator`, so that one input carries several texts.
std::vector<std::string_view> split(std::string_view input, char separator);

// Targets reach every failure path; logging each would slow fuzzing to a crawl.
platform::Logger quietLogger();

// Writes the file whole, replacing what was there.
void writeFile(const std::filesystem::path& file, std::string_view contents);

// An empty private folder for the files of one input, emptied again on every
// call and removed at exit; on tmpfs where there is one.
const std::filesystem::path& freshScratchFolder();

}  // namespace tidewell::fuzzing
