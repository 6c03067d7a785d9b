#include "DemoDay.h"
#include "DemoToken.h"
#include "support/TemporaryFolder.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tidewell::localdeployment {
namespace {

constexpr auto keyTestIssuer = "https://demo.tidewell.test";

class DemoTokenKeyTest : public ::testing::Test {
protected:
    DemoTokenMinter keyed() const {
        return DemoTokenMinter::withKeyKeptAt(keyTestIssuer, keyFile, demoDayStart,
                                              platform::Logger("test", "DemoToken", log));
    }

    std::vector<std::filesystem::path> filesBesideTheKey() const {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(keyFile.parent_path())) files.push_back(entry);
        return files;
    }

    tidewell::testing::TemporaryFolder folder;
    std::filesystem::path keyFile = folder / "demo" / "demo-signing-key";
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
};

TEST_F(DemoTokenKeyTest, ATokenMintedBeforeARestartStillHoldsAndOnlyTheOwnerReadsTheKey) {
    const std::string token = keyed().mint(demoDayStart);

    EXPECT_EQ(keyed().verifiedSubject(token, demoDayStart), "demo-user");
    EXPECT_EQ(DemoTokenMinter(keyTestIssuer).verifiedSubject(token, demoDayStart), std::nullopt);
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(keyFile).permissions(), perms::owner_read | perms::owner_write);
    EXPECT_EQ(std::filesystem::status(keyFile.parent_path()).permissions(), perms::owner_all);
}

TEST_F(DemoTokenKeyTest, AKeyFileThatCannotBeReadIsSetAsideNotWrittenOver) {
    keyed();
    for (const std::string unreadable : {"not base64!", "c2hvcnQ=", ""}) {
        std::ofstream(keyFile, std::ios::trunc) << unreadable;

        const std::string token = keyed().mint(demoDayStart);

        EXPECT_EQ(keyed().verifiedSubject(token, demoDayStart), "demo-user") << "a new key is kept: " << unreadable;
        std::vector<std::string> setAside;
        for (const auto& file : filesBesideTheKey()) {
            if (file == keyFile) continue;
            std::ifstream stream(file);
            setAside.emplace_back(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
            std::filesystem::remove(file);
        }
        EXPECT_THAT(setAside, ::testing::ElementsAre(unreadable));
    }
}

}  // namespace
}  // namespace tidewell::localdeployment
