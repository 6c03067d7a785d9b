/*
 * Checks OwnedFile, which manages one file path. read gives an error, a missing value for an
 * absent file, or the contents. write replaces the whole file through a temporary file whose name
 * starts with ".tidewell-write-", creates missing folders as 0700 and leaves the file owner
 * read/write only. removeStaleWrites deletes what killed writes left behind, and setAside renames
 * an unreadable file under a time stamp. readKeepingUnreadable combines these: it decodes the
 * contents, sets an undecodable file aside and logs it, or reports a write blocker when that
 * fails.
 */
#include "platform/foundation/OwnedFile.h"

#include "support/TemporaryFolder.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

namespace tidewell::platform {
namespace {

using namespace std::chrono_literals;

std::filesystem::perms permissionsOf(const std::filesystem::path& path) {
    // Masks away the file type and special bits, so comparisons see only the nine permission bits.
    return std::filesystem::status(path).permissions() & std::filesystem::perms::all;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Sorted so that listings compare regardless of directory order.
    std::ranges::sort(names);
    return names;
}

TEST(OwnedFile, AMissingFileReadsAsNoValueAndCreatesNothing) {
    testing::TemporaryFolder temporary;
    const OwnedFile file(temporary / "Tidewell/Selections.json");
    const auto contents = file.read();
    ASSERT_TRUE(contents);
    // A missing file counts as success holding no value, and reading it creates none of the
    // folders on its path.
    EXPECT_FALSE(contents->has_value());
    EXPECT_FALSE(std::filesystem::exists(temporary / "Tidewell"));
}

TEST(OwnedFile, WritesWholeFilesForTheOwnerOnlyAndLeavesNoTemporaryFileBehind) {
    testing::TemporaryFolder temporary;
    const OwnedFile file(temporary / "deeper/Tidewell/Selections.json");
    ASSERT_TRUE(file.write("first, longer contents"));
    // The second, shorter write must fully replace the first, so no tail of the longer contents
    // may remain.
    ASSERT_TRUE(file.write("second"));

    EXPECT_EQ(file.read().value(), "second");
    EXPECT_EQ(permissionsOf(file.path()), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Each folder created along the way gets owner_all, that is 0700.
    EXPECT_EQ(permissionsOf(temporary / "deeper"), std::filesystem::perms::owner_all);
    EXPECT_EQ(permissionsOf(temporary / "deeper/Tidewell"), std::filesystem::perms::owner_all);
    // Only the target remains, so each write's temporary file is gone.
    EXPECT_EQ(namesIn(temporary / "deeper/Tidewell"), (std::vector<std::string>{"Selections.json"}));
}

// A write killed halfway leaves its temporary file; one running goes on.
TEST(OwnedFile, RemovesOnlyTheTemporaryFilesOfWritesThatWereKilled) {
    testing::TemporaryFolder temporary;
    const OwnedFile file(temporary / "Selections.json");
    ASSERT_TRUE(file.write("kept"));
    std::size_t left = 0;
    // Each attempt forks a child that writes forever. Up to 200 attempts run until one kill lands
    // while a temporary file still exists.
    for (int attempt = 0; attempt < 200 && left == 0; ++attempt) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // A large payload makes each write last long enough for the kill to catch it midway.
            const std::string large(256 * 1024, 'x');
            for (;;) (void)file.write(large);
        }
        // Killed once it has a temporary file, which it may have finished with since.
        while (namesIn(temporary.path()).size() < 2) {}
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        // Anything other than Selections.json was left by the killed writer: 0 if it had just
        // finished, 1 if it died mid-write.
        left = namesIn(temporary.path()).size() - 1;
    }
    ASSERT_EQ(left, 1U) << "no write was ever killed halfway";
    // Not ours to remove: another name, a link to a file elsewhere, a folder.
    std::ofstream(temporary / ".tidewell-write-x") << "other";
    std::ofstream(temporary / "elsewhere") << "other";
    std::filesystem::create_symlink(temporary / "elsewhere", temporary / ".tidewell-write-link01");
    std::filesystem::create_directory(temporary / ".tidewell-write-dir001");

    // The count is 1: only the killed write's temporary file is removed. The differently named
    // file, the symlink and the folder all stay, as the listing below confirms.
    EXPECT_EQ(OwnedFile::removeStaleWrites(temporary.path()), 1U);
    EXPECT_EQ(namesIn(temporary.path()),
              (std::vector<std::string>{".tidewell-write-dir001", ".tidewell-write-link01", ".tidewell-write-x",
                                        "Selections.json", "elsewhere"}));
    const auto contents = file.read().value().value();
    // The killed write may or may not have reached its replacement step, so either the old or the
    // large contents are accepted.
    EXPECT_TRUE(contents == "kept" || contents == std::string(256 * 1024, 'x'));
    // A folder that does not exist gives 0 rather than an error.
    EXPECT_EQ(OwnedFile::removeStaleWrites(temporary / "missing"), 0U);
}

// A start's clean-up that meets a write under way leaves its temporary file
// alone. The writes go on until the clean-up has met some, so the race is run.
TEST(OwnedFile, WritesGoOnWhileAStartRemovesStaleTemporaryFiles) {
    testing::TemporaryFolder temporary;
    const OwnedFile file(temporary / "Selections.json");
    std::atomic<bool> writing = true;
    std::atomic<int> writesMet = 0;
    // Before each clean-up pass, the cleaner notes whether a temporary file existed, and it counts
    // those passes as writes met.
    std::thread cleaner([&] {
        while (writing) {
            std::error_code ignored;
            bool underWay = false;
            for (std::filesystem::directory_iterator entry(temporary.path(), ignored), end; !ignored && entry != end;
                 entry.increment(ignored))
                underWay = underWay || entry->path().filename().string().starts_with(".tidewell-write-");
            OwnedFile::removeStaleWrites(temporary.path());
            if (underWay) ++writesMet;
        }
    });
    int failed = 0;
    int written = 0;
    // At least 300 writes run, and more, up to 20,000, until the cleaner has met 20 writes in
    // progress.
    for (; written < 300 || (writesMet < 20 && written < 20'000); ++written)
        failed += file.write(std::to_string(written)) ? 0 : 1;
    writing = false;
    cleaner.join();
    EXPECT_GE(writesMet.load(), 20) << "the clean-up never met a write under way";
    // No write may fail because the clean-up touched its temporary file.
    EXPECT_EQ(failed, 0);
    // The loop leaves written one past the last value written, hence written - 1.
    EXPECT_EQ(file.read().value(), std::to_string(written - 1));
    EXPECT_EQ(namesIn(temporary.path()), (std::vector<std::string>{"Selections.json"}));
}

TEST(OwnedFile, ReplacesAFileThatOthersCouldReadWithAnOwnerOnlyOne) {
    testing::TemporaryFolder temporary;
    const OwnedFile file(temporary / "Selections.json");
    std::ofstream(file.path()) << "old";
    // perms::all makes the old file readable and writable by everyone; the write must not keep
    // those bits.
    std::filesystem::permissions(file.path(), std::filesystem::perms::all);
    ASSERT_TRUE(file.write("new"));
    EXPECT_EQ(permissionsOf(file.path()), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(OwnedFile, ReportsFailuresAndKeepsTheOldContents) {
    testing::TemporaryFolder temporary;
    std::ofstream(temporary / "blocker") << "a file where a folder should be";
    // A regular file where a folder is needed makes the write fail, and the error description
    // names the blocking path.
    const auto underFile = OwnedFile(temporary / "blocker/Selections.json").write("x");
    ASSERT_FALSE(underFile);
    EXPECT_NE(underFile.error().description.find("blocker"), std::string::npos) << underFile.error().description;

    // A non-empty folder at the file's path makes both write and read fail, and nothing new
    // appears beside it.
    std::filesystem::create_directories(temporary / "Selections.json/occupied");
    const OwnedFile overFolder(temporary / "Selections.json");
    EXPECT_FALSE(overFolder.write("x"));
    EXPECT_FALSE(overFolder.read());
    EXPECT_EQ(namesIn(temporary.path()), (std::vector<std::string>{"Selections.json", "blocker"}));
}

TEST(OwnedFile, SetsAnUnreadableFileAsideUnderATimeStampWithoutReplacingAnEarlierCopy) {
    testing::TemporaryFolder temporary;
    const OwnedFile file(temporary / "Selections.json");
    // A fixed moment keeps the time stamp in the set-aside names predictable.
    const std::chrono::sys_seconds moment{std::chrono::sys_days{std::chrono::March / 1 / 2025} + 9h + 30min};

    std::ofstream(file.path()) << "first";
    const auto first = file.setAside(moment);
    std::ofstream(file.path()) << "second";
    const auto second = file.setAside(moment);

    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->filename(), "Selections.unreadable-20250301T093000Z.json");
    // The stamp goes between the stem and the extension. When that name is already taken, "-2" is
    // added instead of replacing the earlier copy.
    EXPECT_EQ(second->filename(), "Selections.unreadable-20250301T093000Z-2.json");
    EXPECT_EQ(OwnedFile(*first).read().value(), "first");
    EXPECT_EQ(OwnedFile(*second).read().value(), "second");
    // Setting aside moves the file, so nothing remains at the original path.
    EXPECT_FALSE(std::filesystem::exists(file.path()));
}

}  // namespace
}  // namespace tidewell::platform

namespace tidewell::platform {
namespace {

// Test decoder: accepts only non-empty all-digit text, and otherwise returns the error text that
// the logged message must contain.
std::expected<int, std::string> decodeNumber(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::unexpected("not a number");
    }
    return std::stoi(std::string(text));
}

// Gives each test a fresh folder, a file inside it, a logger writing to an in-memory sink that the
// test inspects, and a fixed moment for set-aside names.
class OwnedFileReading : public ::testing::Test {
protected:
    testing::TemporaryFolder temporary;
    OwnedFile file{temporary / "Value.json"};
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    Logger logger{std::string(tidewellLogSubsystem), "Tests", log};
    std::chrono::system_clock::time_point now = std::chrono::sys_days{std::chrono::March / 1 / 2025};
};

TEST_F(OwnedFileReading, DecodesAReadableFileAndTreatsAMissingOneAsEmpty) {
    // Before anything is written, the file is missing and decodes to no value, without any log
    // entry.
    EXPECT_EQ(file.readKeepingUnreadable<int>(decodeNumber, now, logger).value, std::nullopt);
    ASSERT_TRUE(file.write("42"));
    const auto contents = file.readKeepingUnreadable<int>(decodeNumber, now, logger);
    EXPECT_EQ(contents.value, 42);
    EXPECT_FALSE(contents.writeBlocker);
    EXPECT_TRUE(log->entries().empty());
}

TEST_F(OwnedFileReading, SetsAnUndecodableFileAsideAndLogsIt) {
    ASSERT_TRUE(file.write("forty-two"));
    const auto contents = file.readKeepingUnreadable<int>(decodeNumber, now, logger);
    EXPECT_EQ(contents.value, std::nullopt);
    EXPECT_FALSE(contents.writeBlocker);
    EXPECT_FALSE(std::filesystem::exists(file.path()));
    // The file is renamed using the fixture's moment, which has no time of day, so the time in the
    // name is all zeros.
    EXPECT_EQ(OwnedFile(temporary / "Value.unreadable-20250301T000000Z.json").read().value(), "forty-two");
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].level, LogLevel::error);
    // Exactly one error entry is logged, and its message carries the decoder's error text.
    EXPECT_NE(log->messages()[0].find("not a number"), std::string::npos) << log->messages()[0];
}

TEST_F(OwnedFileReading, BlocksWritesOverAnUnreadableFileThatCannotBeSetAside) {
    // The name leaves no room for the time stamp, so the file cannot be renamed.
    const OwnedFile longNamed(temporary / (std::string(245, 'v') + ".json"));
    ASSERT_TRUE(longNamed.write("forty-two"));
    const auto contents = longNamed.readKeepingUnreadable<int>(decodeNumber, now, logger);
    EXPECT_EQ(contents.value, std::nullopt);
    // When setting aside fails, the result carries a write blocker, the file stays untouched with
    // its old contents, and the entry is logged at fault level rather than error.
    ASSERT_TRUE(contents.writeBlocker);
    EXPECT_EQ(longNamed.read().value(), "forty-two");
    ASSERT_EQ(log->entries().size(), 1u);
    EXPECT_EQ(log->entries()[0].level, LogLevel::fault);
}

}  // namespace
}  // namespace tidewell::platform
