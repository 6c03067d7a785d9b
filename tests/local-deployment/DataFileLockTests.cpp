#include "DataFileLock.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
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

TEST(DataFileLock, AHolderThatHasNotWrittenItsIdIsStillNamedAsADeployment) {
    const tidewell::testing::TemporaryFolder folder;
    const auto dataFile = folder / "account.json";
    const auto held = DataFileLock::claim(dataFile);
    ASSERT_TRUE(held);
    // As between a holder's lock and its write.
    std::ofstream(folder / "account.json.lock", std::ios::trunc).flush();
    const auto second = DataFileLock::claim(dataFile);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "another local deployment already serves " + dataFile.string() + "; end it first");
}

}  // namespace
}  // namespace tidewell::localdeployment
