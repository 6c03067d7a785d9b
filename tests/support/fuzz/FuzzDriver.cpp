/*
 * Support shared by the fuzz targets. The libFuzzer entry point at the bottom views each input as
 * text and passes it to the target's fuzzOneInput. The helpers give targets an aborting invariant
 * check, splitting of one input into several texts, a logger whose sink drops every entry,
 * whole-file writes, and one scratch folder that each input reuses after it is emptied.
 */
#include "support/fuzz/FuzzDriver.h"

#include "support/TemporaryFolder.h"

#include "platform/logging/LogEntry.h"
#include "platform/logging/LogSink.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace tidewell::fuzzing {
namespace {

// Sink for quietLogger; every entry is dropped.
class DiscardingLogSink final : public platform::LogSink {
public:
    void write(const platform::LogEntry&) override {}
};

// tmpfs where there is one, so that the syncs of atomic writes cost nothing.
std::filesystem::path scratchParent() {
    // The error_code overload keeps is_directory from throwing; any error counts as no /dev/shm.
    std::error_code error;
    const std::filesystem::path shared = "/dev/shm";
    return std::filesystem::is_directory(shared, error) ? shared : std::filesystem::temp_directory_path();
}

}  // namespace

void require(bool condition, std::string_view invariant) {
    if (condition) return;
    std::fprintf(stderr, "Broken invariant: %.*s\n", static_cast<int>(invariant.size()), invariant.data());
    std::abort();
}

std::vector<std::string_view> split(std::string_view input, char separator) {
    std::vector<std::string_view> parts;
    // Each separator closes one part and the remainder is always pushed last. For example, "a|b|"
    // gives "a", "b", "", and an empty input gives one empty part. Parts view the caller's input,
    // so they live only as long as it does.
    for (std::size_t end = input.find(separator); end != std::string_view::npos; end = input.find(separator)) {
        parts.push_back(input.substr(0, end));
        input.remove_prefix(end + 1);
    }
    parts.push_back(input);
    return parts;
}

platform::Logger quietLogger() {
    // One sink is made on first use and shared by every logger returned.
    static const auto sink = std::make_shared<DiscardingLogSink>();
    return platform::Logger(std::string(platform::tidewellLogSubsystem), "Fuzz", sink);
}

void writeFile(const std::filesystem::path& file, std::string_view contents) {
    // Opening without append truncates the file, so the new contents replace the old.
    std::ofstream(file, std::ios::binary).write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

const std::filesystem::path& freshScratchFolder() {
    // The folder is made once, under scratchParent, on the first call; later calls only remove
    // what it holds.
    static const testing::TemporaryFolder folder(scratchParent());
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry);
    return folder.path();
}

}  // namespace tidewell::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tidewell::fuzzing::fuzzOneInput(std::string_view(reinterpret_cast<const char*>(data), size));
    // Returns 0 for every input.
    return 0;
}
