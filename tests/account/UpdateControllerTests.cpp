/*
 * Checks that UpdateController builds an updater only when the Info dictionary holds a usable
 * public key. When it does, each check is forwarded to that updater; otherwise checks do nothing.
 * It also checks that the logging controller records each check and that the no-op checker accepts
 * a call.
 */
#include "account/UpdateController.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <vector>

namespace tidewell {
namespace {

using platform::InfoDictionary;

class CountingUpdater final : public StandardUpdaterController {
public:
    // Holds a reference to the test's counter, so checks are visible after the controller is
    // destroyed.
    explicit CountingUpdater(int& checks) : checks_(checks) {}
    void checkForUpdates() override { ++checks_; }

private:
    int& checks_;
};

TEST(UpdateController, StartsTheUpdaterOnlyWhenThePublicKeyIsSetAndForwardsChecks) {
    struct Case {
        std::optional<platform::InfoValue> key;
        bool createsUpdater;
    };
    // An absent key, an empty or whitespace-only string, text of the $(NAME) form or a non-string
    // value all leave the updater unbuilt. A key with surrounding whitespace is accepted.
    const std::vector<Case> cases{
        {std::nullopt, false},
        {platform::InfoValue{std::string{""}}, false},
        {platform::InfoValue{std::string{"  \n"}}, false},
        {platform::InfoValue{std::string{"$(UPDATER_PUBLIC_KEY)"}}, false},
        {platform::InfoValue{true}, false},
        {platform::InfoValue{std::string{"  pGXhTN3kLwQ=  "}}, true},
    };
    for (const auto& c : cases) {
        const InfoDictionary info =
            c.key ? InfoDictionary{{{std::string(updaterPublicKeyInfoKey), *c.key}}} : InfoDictionary{};
        int made = 0;
        int checks = 0;
        // Counts factory calls, showing the factory runs exactly once when the key is usable and
        // never otherwise.
        UpdateController controller(info, [&] {
            ++made;
            return std::make_unique<CountingUpdater>(checks);
        });
        EXPECT_EQ(controller.hasUpdater(), c.createsUpdater);
        EXPECT_EQ(made, c.createsUpdater ? 1 : 0);
        controller.checkForUpdates();
        controller.checkForUpdates();
        EXPECT_EQ(checks, c.createsUpdater ? 2 : 0);
    }
    // The key is returned with surrounding whitespace trimmed.
    EXPECT_EQ(updaterPublicKey(InfoDictionary{{{std::string(updaterPublicKeyInfoKey), std::string{" key "}}}}), "key");
}

TEST(UpdateController, TheLinuxStandInOnlyLogsACheck) {
    auto sink = std::make_shared<platform::MemoryLogSink>();
    LoggingUpdaterController updater(platform::Logger("test", "Updates", sink));
    updater.checkForUpdates();
    // One check writes exactly one log message to the sink.
    EXPECT_EQ(sink->messages().size(), 1u);
    NoopUpdateChecker().checkForUpdates();
}

}  // namespace
}  // namespace tidewell
