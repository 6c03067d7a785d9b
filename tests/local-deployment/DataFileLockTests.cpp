#include "DataFileLock.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tidewell::localdeployment {
namespace {

TEST(DataFileLock, ASecondClaimOnOneDataFileIsRefusedNamingTheHolderUntilItLetsGo) {
    const tidewell::testing::TemporaryFolder folder;
    const auto dataFile = folder / "demo" / "account.json";
    std::optional<DataFileLock> first;
    {
        auto claimed = DataFileLock::claim(dataFile);
        ASSERT_TRUE(claimed) << claimed.error();
        first.emplace(std::move(*claimed));
    }
    // Also as another path to the same file.
    for (const auto& spelling : {dataFile, folder / "demo" / "." / "account.json"}) {
        const auto second = DataFileLock::claim(spelling);
        ASSERT_FALSE(second);
        const auto pid = std::to_string(::getpid());
        EXPECT_EQ(second.error(), "another local deployment (process " + pid + ") already serves " + spelling.string() +
                                      "; end it first (kill " + pid + ")");
    }
    // Another data file in the same folder is another deployment's to serve.
    EXPECT_TRUE(DataFileLock::claim(folder / "demo" / "other.json"));

    first.reset();
    EXPECT_TRUE(DataFileLock::claim(dataFile));
}

// The text is for people to read; anyone who can write the file can change it,
// so the holder is named from the lock itself.
TEST(DataFileLock, TheRefusalNamesTheHolderOfTheLockWhateverTheFileSays) {
    const tidewell::testing::TemporaryFolder folder;
    const auto dataFile = folder / "account.json";
    const auto held = DataFileLock::claim(dataFile);
    ASSERT_TRUE(held);
    const auto pid = std::to_string(::getpid());
    // Empty as between a holder's lock and its write, or rewritten to another process.
    for (const std::string text : {"", "1\n", "4194303\n", "not a number"}) {
        std::ofstream(folder / "account.json.lock", std::ios::trunc) << text;
        const auto second = DataFileLock::claim(dataFile);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error(), "another local deployment (process " + pid + ") already serves " + dataFile.string() +
                                      "; end it first (kill " + pid + ")")
            << text;
    }
}

// The holder writes its id into the lock file: through a link, it would
// write into whatever file the link names.
TEST(DataFileLock, ALockFileThatIsNoRegularFileOfItsOwnIsRefusedAndWhatItNamesLeftAlone) {
    const tidewell::testing::TemporaryFolder folder;
    const auto dataFile = folder / "account.json";
    const auto lockFile = folder / "account.json.lock";
    const auto other = folder / "notes.txt";
    const std::map<std::string, std::function<void()>> makers{
        {"a hard link", [&] { std::filesystem::create_hard_link(other, lockFile); }},
        {"a symbolic link", [&] { std::filesystem::create_symlink(other, lockFile); }},
        {"a symbolic link to nothing yet", [&] { std::filesystem::create_symlink(folder / "absent", lockFile); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); }},
    };
    for (const auto& [kind, make] : makers) {
        std::ofstream(other, std::ios::trunc) << "kept as it is\n";
        make();

        const auto claimed = DataFileLock::claim(dataFile);

        ASSERT_FALSE(claimed) << kind;
        EXPECT_EQ(claimed.error(), lockFile.string() +
                                       " is not a regular file with one link; remove it if no "
                                       "deployment serves " +
                                       dataFile.string())
            << kind;
        std::ifstream kept(other);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept as it is\n") << kind;
        EXPECT_FALSE(std::filesystem::exists(folder / "absent")) << kind;
        std::filesystem::remove(lockFile);
        EXPECT_TRUE(DataFileLock::claim(dataFile)) << kind << ", once removed";
        std::filesystem::remove(lockFile);
    }
}

}  // namespace
}  // namespace tidewell::localdeployment
