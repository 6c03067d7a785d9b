/*
 * Checks that the native-messaging host installer registers a manifest with each browser whose
 * config folder exists. Each manifest points at an absolute symlink to the host binary, and the
 * symlink's name maps back to that browser. A second test checks that the shipped extension
 * manifest asks for few permissions and hashes its key to the expected id.
 */
#include "blocking/browser/NativeMessagingHostInstaller.h"
#include "platform/foundation/Base64.h"
#include "support/TemporaryFolder.h"

#include <openssl/evp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace tidewell {
namespace {

using ::testing::ElementsAre;

// Parses a whole file as JSON; nlohmann throws on malformed or empty input, which fails the test.
nlohmann::json readJson(const std::filesystem::path& file) {
    return nlohmann::json::parse(std::ifstream(file));
}

TEST(NativeMessagingHostInstallerTest, RegistersWithEachInstalledBrowserForOurExtensionOnly) {
    testing::TemporaryFolder folder;
    const auto config = folder / "config";
    // Chrome, Brave and Firefox config folders exist, but the result lists only chrome then brave,
    // so Firefox gets no registration; no chromium folder is made either.
    std::filesystem::create_directories(config / "google-chrome");
    std::filesystem::create_directories(config / "BraveSoftware" / "Brave-Browser");
    std::filesystem::create_directories(config / "firefox");
    const auto host = folder / "tidewell-browser-host";
    // The host's contents are never read here; it only has to exist as the symlink target.
    std::ofstream(host) << "";

    // The second path is the data-home folder where the launchers and their parent folders are
    // made.
    const auto installed = NativeMessagingHostInstaller::installForInstalledBrowsers(
        host, folder / "data" / "Tidewell" / "BrowserHost", config);

    ASSERT_TRUE(installed);
    // The folders it makes in the data home are the owner's alone, as the app's own are.
    for (const auto& made :
         {folder / "data", folder / "data" / "Tidewell", folder / "data" / "Tidewell" / "BrowserHost"})
        EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all) << made;
    EXPECT_THAT(*installed, ElementsAre("chrome", "brave"));
    for (const auto& [key, profile] : {std::pair{"chrome", config / "google-chrome"},
                                       std::pair{"brave", config / "BraveSoftware" / "Brave-Browser"}}) {
        SCOPED_TRACE(key);
        const auto manifestFile = profile / "NativeMessagingHosts" / "com.tidewellworks.browser_bridge.json";
        const auto manifest = readJson(manifestFile);
        EXPECT_EQ(manifest["name"], "com.tidewellworks.browser_bridge");
        EXPECT_EQ(manifest["type"], "stdio");
        EXPECT_EQ(manifest["allowed_origins"],
                  nlohmann::json::array({"chrome-extension://eeopfgekidiaccpamdfpnidgodgpjfpj/"}));
        // The manifest's path is the launcher, an absolute symlink to the host, and its name alone
        // identifies which browser it was made for.
        const std::filesystem::path launcher = manifest["path"].get<std::string>();
        EXPECT_TRUE(launcher.is_absolute());
        EXPECT_EQ(std::filesystem::read_symlink(launcher), host);
        const auto* browser = NativeMessagingHostInstaller::browserForLauncher(launcher.string());
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->key, key);
    }
    EXPECT_FALSE(std::filesystem::exists(config / "chromium"));
    // The host's own path, or a launcher name for an unsupported browser, maps to no browser.
    EXPECT_EQ(NativeMessagingHostInstaller::browserForLauncher("/usr/bin/tidewell-browser-host"), nullptr);
    EXPECT_EQ(NativeMessagingHostInstaller::browserForLauncher("tidewell-browser-host-safari"), nullptr);

    // Installing again replaces what is there.
    EXPECT_TRUE(NativeMessagingHostInstaller::installForInstalledBrowsers(
        host, folder / "data" / "Tidewell" / "BrowserHost", config));
}

TEST(BrowserExtensionManifestTest, AsksOnlyForNativeMessagingAndNetworkRulesOnWebPagesAndKeepsItsId) {
    const auto manifest = readJson(std::filesystem::path(TIDEWELL_BROWSER_EXTENSION) / "manifest.json");
    // Checks manifest version 3 with only these two permissions, host access to web pages, one
    // shared incognito context and no content scripts.
    EXPECT_EQ(manifest["manifest_version"], 3);
    EXPECT_EQ(manifest["permissions"], nlohmann::json::array({"nativeMessaging", "declarativeNetRequest"}));
    EXPECT_EQ(manifest["host_permissions"], nlohmann::json::array({"http://*/*", "https://*/*"}));
    EXPECT_EQ(manifest["incognito"], "spanning");
    EXPECT_FALSE(manifest.contains("content_scripts"));

    // The id is the first 128 bits of the key's SHA-256, each hex digit written as a letter from 'a'.
    const auto key = platform::decodeBase64(manifest["key"].get<std::string>());
    ASSERT_TRUE(key);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest returns 1 on success; for SHA-256 it writes 32 bytes, of which only the first 16
    // are used.
    ASSERT_EQ(EVP_Digest(key->data(), key->size(), digest, &length, EVP_sha256(), nullptr), 1);
    std::string id;
    // Each of the 16 bytes gives two letters, high nibble first, each nibble 0 to 15 becoming 'a'
    // to 'p': a byte 0x3c yields 'd' then 'm', so the id has 32 letters.
    for (int index = 0; index < 16; ++index) {
        id += static_cast<char>('a' + (digest[index] >> 4));
        id += static_cast<char>('a' + (digest[index] & 0xf));
    }
    // The derived id must equal the constant the app uses for its extension.
    EXPECT_EQ(id, browserExtensionId);
}

}  // namespace
}  // namespace tidewell
