/*
 * Tests that a demo token minter keeping its signing key in a file reuses that key across
 * instances and gives the key's file and folder owner-only permissions. They also check that it
 * replaces anything at the key's path that is not a small regular file holding a readable key.
 * Each test builds fresh minters through keyed(), so a token minted by one instance must verify in
 * the next. Whatever is replaced must stay in the key's folder beside the new key.
 */
#include "DemoDay.h"
#include "DemoToken.h"
#include "support/TemporaryFolder.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace tidewell::localdeployment {
namespace {

// Keyed and unkeyed minters share this issuer, so a rejected token is down to the key alone.
constexpr auto keyTestIssuer = "https://demo.tidewell.test";

class DemoTokenKeyTest : public ::testing::Test {
protected:
    // Each call gives a new minter over the same key path, so two calls act like a deployment
    // before and after a restart.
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
    // The key sits one folder down so the test can check the permissions given to that folder too.
    std::filesystem::path keyFile = folder / "demo" / "demo-signing-key";
    std::shared_ptr<platform::MemoryLogSink> log = std::make_shared<platform::MemoryLogSink>();
};

TEST_F(DemoTokenKeyTest, ATokenMintedBeforeARestartStillHoldsAndOnlyTheOwnerReadsTheKey) {
    const std::string token = keyed().mint(demoDayStart);

    EXPECT_EQ(keyed().verifiedSubject(token, demoDayStart), "demo-user");
    // A minter built without the key file must reject the token, showing the signature depends on
    // the kept key.
    EXPECT_EQ(DemoTokenMinter(keyTestIssuer).verifiedSubject(token, demoDayStart), std::nullopt);
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(keyFile).permissions(), perms::owner_read | perms::owner_write);
    EXPECT_EQ(std::filesystem::status(keyFile.parent_path()).permissions(), perms::owner_all);
}

TEST_F(DemoTokenKeyTest, AKeyFileThatCannotBeReadIsSetAsideNotWrittenOver) {
    // Creates the demo folder first, so the ofstream below has somewhere to write.
    keyed();
    for (const std::string unreadable : {"not base64!", "c2hvcnQ=", ""}) {
        std::ofstream(keyFile, std::ios::trunc) << unreadable;

        const std::string token = keyed().mint(demoDayStart);

        EXPECT_EQ(keyed().verifiedSubject(token, demoDayStart), "demo-user") << "a new key is kept: " << unreadable;
        std::vector<std::string> setAside;
        // Reads and deletes every other file, so each round starts with only the key and must find
        // exactly one set-aside file holding the unreadable contents.
        for (const auto& file : filesBesideTheKey()) {
            if (file == keyFile) continue;
            std::ifstream stream(file);
            setAside.emplace_back(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
            std::filesystem::remove(file);
        }
        EXPECT_THAT(setAside, ::testing::ElementsAre(unreadable));
    }
}

// Someone who could put a link in the key's place would have the deployment
// sign with a key of their choosing, read /dev/zero without end, or wait
// forever on a FIFO; each is set aside and a new key takes its place.
TEST_F(DemoTokenKeyTest, OnlyASmallRegularFileIsReadAsTheKey) {
    keyed();
    const auto otherKey = folder / "other-signing-key";
    std::filesystem::copy_file(keyFile, otherKey);
    // The key on disk still matches otherKey here, so this token is signed by the key the link
    // case points to.
    const std::string tokenOfTheOtherKey = keyed().mint(demoDayStart);
    struct Case {
        std::string what;
        std::function<void()> put;
    };
    const std::vector<Case> cases{
        {"a link to a valid key", [&] { std::filesystem::create_symlink(otherKey, keyFile); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(keyFile.c_str(), 0600), 0); }},
        {"a file far larger than a key", [&] { std::ofstream(keyFile) << std::string(1 << 20, 'A'); }},
        {"a folder", [&] { std::filesystem::create_directory(keyFile); }},
    };
    for (const Case& c : cases) {
        // remove_all also clears the folder that the folder case leaves behind.
        for (const auto& file : filesBesideTheKey()) std::filesystem::remove_all(file);
        c.put();

        // Runs on another thread with a 20 second limit, since opening a FIFO for reading blocks
        // until a writer appears.
        auto reading = std::async(std::launch::async, [&] { return keyed(); });
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Lets a reader stuck in the FIFO's open go, so that the test ends.
            if (const int writer = ::open(keyFile.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) ::close(writer);
            ADD_FAILURE() << c.what << ": still reading";
        }
        const DemoTokenMinter minter = reading.get();

        // Rejecting the other key's token shows the link was not followed.
        EXPECT_EQ(minter.verifiedSubject(tokenOfTheOtherKey, demoDayStart), std::nullopt) << c.what;
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(keyFile))) << c.what;
        // Two entries: the new key and whatever was set aside.
        EXPECT_EQ(filesBesideTheKey().size(), 2u) << c.what << " is set aside beside the new key";
        EXPECT_EQ(keyed().verifiedSubject(minter.mint(demoDayStart), demoDayStart), "demo-user") << c.what;
    }
}

}  // namespace
}  // namespace tidewell::localdeployment
