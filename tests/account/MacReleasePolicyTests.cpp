/*
 * Checks MacReleasePolicy's strict build-number parsing and its choice between current, available
 * and required. It also covers when a download archive counts as present, and the JSON form with
 * its renamed signature key. The last tests drive MacReleasePolicyStore through a scripted
 * observer that captures the store's callback, so policies, failures and empty results can be
 * pushed by hand. Those tests check dismissal, which holds only for the dismissed latest build and
 * never hides a required update. They also check the default message and that the store holds no
 * strong reference through its own callback.
 */
#include "account/MacReleasePolicy.h"
#include "account/MacReleasePolicyStore.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <vector>

namespace tidewell {
namespace {

// Builds a policy whose size and signature are both present, so only the two build numbers vary
// between cases.
MacReleasePolicy policy(std::string latest, std::string minimum) {
    return MacReleasePolicy{.latestVersion = "2.1",
                            .latestBuild = std::move(latest),
                            .generatedAt = std::nullopt,
                            .bytes = "1048576",
                            .archiveSignature = "c2lnbmF0dXJl",
                            .minimumSupportedBuild = std::move(minimum),
                            .updateMessage = "Tidewell 2.1 is out."};
}

TEST(MacReleasePolicy, WholeBuildNumberTakesOnlyASignAndDigits) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // Accepted text is one optional sign followed only by ASCII digits, filling the whole string
    // and fitting std::int64_t. One past either limit gives nullopt rather than wrapping around.
    // Spaces, decimals, exponents and non-ASCII digits are refused.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
        {"100", 100},
        {"+100", 100},
        {"-100", -100},
        {"007", 7},
        {"9223372036854775807", max},
        {"-9223372036854775808", min},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"12345678901234567890", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {" 100", std::nullopt},
        {"100 ", std::nullopt},
        {"100a", std::nullopt},
        {"?", std::nullopt},
        {"+-1", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"\xd9\xa1", std::nullopt},  // ARABIC-INDIC DIGIT ONE
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(wholeBuildNumber(text), expected) << '"' << text << '"';
}

TEST(MacReleasePolicy, UpdateStateComparesTheMinimumBeforeTheLatestBuild) {
    struct Case {
        std::string current, latest, minimum;
        bool canStartUpdater;
        MacUpdateState expected;
    };
    using enum MacUpdateState;
    // The row 80/75/90 shows the order. Current 80 is below minimum 90, so the result is required
    // even though the latest build 75 is older than current. When the updater cannot start, every
    // row is current. A current, latest or minimum that does not parse also gives current.
    const std::vector<Case> cases{
        {"100", "120", "90", true, available},
        {"80", "75", "90", true, required},
        {"120", "120", "90", true, current},
        {"130", "120", "90", true, current},
        {"100", "120", "90", false, current},
        {"80", "120", "90", false, current},
        {"+100", "120", "90", true, available},
        {"-5", "120", "-1", true, required},
        {" 100", "120", "90", true, current},
        {"100a", "120", "90", true, current},
        {"", "120", "90", true, current},
        {"?", "120", "90", true, current},
        {"100", "12345678901234567890", "90", true, current},
        {"80", "120", "ninety", true, current},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(policy(c.latest, c.minimum).updateState(c.current, c.canStartUpdater), c.expected)
            << c.current << " / " << c.latest << " / " << c.minimum << " / " << c.canStartUpdater;
    }
}

TEST(MacReleasePolicy, ABlankDownloadFieldMeansNoArchive) {
    // An absent size or signature, or one that is empty or only whitespace, counts as no archive.
    // No archive in turn keeps the state current even though 100 is below 120.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> missing{
        {std::nullopt, "sig"}, {"1", std::nullopt}, {" \n\t ", "sig"}, {"1", ""}, {"1", "\r\n"}};
    for (const auto& [bytes, signature] : missing) {
        MacReleasePolicy incomplete = policy("120", "90");
        incomplete.bytes = bytes;
        incomplete.archiveSignature = signature;
        EXPECT_FALSE(incomplete.hasUpdateArchive());
        EXPECT_EQ(incomplete.updateState("100", true), MacUpdateState::current);
    }
    MacReleasePolicy padded = policy("120", "90");
    // Surrounding whitespace does not make a field blank; only its trimmed content matters.
    padded.bytes = "  1 ";
    EXPECT_TRUE(padded.hasUpdateArchive());
}

TEST(MacReleasePolicy, DecodesTheSignatureFromItsFeedKeyAndEncodesTheSameKeys) {
    // The signature arrives under its feed key and lands in archiveSignature. A missing size
    // decodes to nullopt.
    const auto decoded = platform::decodeJsonText<MacReleasePolicy>(
        R"({"latestVersion":"2.1","latestBuild":"120","generatedAt":null,"sparkleSignature":"sig",)"
        R"("minimumSupportedBuild":"90","updateMessage":"Update"})");
    ASSERT_TRUE(decoded) << decoded.error().description();
    EXPECT_EQ(decoded->archiveSignature, "sig");
    EXPECT_EQ(decoded->generatedAt, std::nullopt);
    EXPECT_EQ(decoded->bytes, std::nullopt);
    // Encoding writes the same feed key back and leaves out the absent generatedAt and bytes
    // entirely.
    EXPECT_EQ(decoded->toJson().dump(), R"({"latestVersion":"2.1","latestBuild":"120","sparkleSignature":"sig",)"
                                        R"("minimumSupportedBuild":"90","updateMessage":"Update"})");

    // updateMessage is required, so leaving it out fails with keyNotFound.
    const auto withoutMessage = platform::decodeJsonText<MacReleasePolicy>(
        R"({"latestVersion":"2.1","latestBuild":"120","minimumSupportedBuild":"90"})");
    ASSERT_FALSE(withoutMessage);
    EXPECT_EQ(withoutMessage.error().kind, platform::DecodingError::Kind::keyNotFound);
    // Build numbers must be JSON strings; a number here is a typeMismatch.
    const auto numericBuild = platform::decodeJsonText<MacReleasePolicy>(
        R"({"latestVersion":"2.1","latestBuild":120,"minimumSupportedBuild":"90","updateMessage":"m"})");
    ASSERT_FALSE(numericBuild);
    EXPECT_EQ(numericBuild.error().kind, platform::DecodingError::Kind::typeMismatch);
}

// Hands the store's callback to the test.
class ScriptedPolicyObserver final : public MacReleasePolicyObserving {
public:
    std::shared_ptr<FocusSessionObservation> observeMacReleasePolicy(
        std::function<void(MacReleasePolicyResult)> onUpdate) const override {
        // Keeps every callback it is given. send always calls the most recent one.
        callbacks.push_back(std::move(onUpdate));
        // The returned observation does nothing, so the test controls delivery entirely through
        // send.
        return std::make_shared<NoopFocusSessionObservation>();
    }
    void send(const MacReleasePolicyResult& result) const { callbacks.back()(result); }

    mutable std::vector<std::function<void(MacReleasePolicyResult)>> callbacks;
};

struct StoreFixture {
    std::shared_ptr<ScriptedPolicyObserver> observer = std::make_shared<ScriptedPolicyObserver>();
    bool canStartUpdater = true;
    // The running build is "100". The lambda reads canStartUpdater through this on every call, so
    // a test can flip it between policies, and the fixture must stay where it was built.
    std::shared_ptr<MacReleasePolicyStore> store =
        std::make_shared<MacReleasePolicyStore>(observer, "100", [this] { return canStartUpdater; });
};

TEST(MacReleasePolicyStore, ADismissalHoldsForThatBuildOnly) {
    StoreFixture fixture;
    auto& store = *fixture.store;
    // Building the store does not subscribe; only startObserving does.
    EXPECT_TRUE(fixture.observer->callbacks.empty());
    store.startObserving();
    ASSERT_EQ(fixture.observer->callbacks.size(), 1u);

    fixture.observer->send(policy("120", "90"));
    EXPECT_EQ(*store.updateState, MacUpdateState::available);
    EXPECT_EQ(*store.updateMessage, "Tidewell 2.1 is out.");
    store.dismissAvailableUpdate();
    EXPECT_EQ(*store.updateState, MacUpdateState::current);
    // A dismissal is remembered for build 120 alone, so the same policy stays current while a
    // newer build 121 is offered again.
    fixture.observer->send(policy("120", "90"));
    EXPECT_EQ(*store.updateState, MacUpdateState::current);
    fixture.observer->send(policy("121", "90"));
    EXPECT_EQ(*store.updateState, MacUpdateState::available);

    // The updater is asked anew for every policy.
    fixture.canStartUpdater = false;
    fixture.observer->send(policy("121", "90"));
    EXPECT_EQ(*store.updateState, MacUpdateState::current);
}

TEST(MacReleasePolicyStore, ARequiredUpdateCannotBeDismissed) {
    StoreFixture fixture;
    auto& store = *fixture.store;
    store.startObserving();
    fixture.observer->send(policy("120", "90"));
    store.dismissAvailableUpdate();
    // The same latest build, now below the minimum.
    fixture.observer->send(policy("120", "110"));
    EXPECT_EQ(*store.updateState, MacUpdateState::required);
    store.dismissAvailableUpdate();
    EXPECT_EQ(*store.updateState, MacUpdateState::required);
}

TEST(MacReleasePolicyStore, ADismissalWhileCurrentRecordsNothing) {
    StoreFixture fixture;
    auto& store = *fixture.store;
    store.startObserving();
    // Build 120 is known but not offered while the updater cannot start.
    fixture.canStartUpdater = false;
    fixture.observer->send(policy("120", "90"));
    ASSERT_EQ(*store.updateState, MacUpdateState::current);
    // Nothing was offered, so this dismissal records no build, and 120 is offered once the updater
    // can start.
    store.dismissAvailableUpdate();
    fixture.canStartUpdater = true;
    fixture.observer->send(policy("120", "90"));
    EXPECT_EQ(*store.updateState, MacUpdateState::available);
}

TEST(MacReleasePolicyStore, AFailureOrNoPolicyShowsCurrentAndKeepsTheMessage) {
    StoreFixture fixture;
    auto& store = *fixture.store;
    // Before any policy arrives, the message is the store's default.
    EXPECT_EQ(*store.updateMessage, MacReleasePolicyStore::defaultUpdateMessage);
    store.startObserving();
    fixture.observer->send(policy("120", "90"));
    // A failed observation shows current but keeps the last policy's message. The empty optional
    // below does the same.
    fixture.observer->send(std::unexpected(std::make_exception_ptr(std::runtime_error("down"))));
    EXPECT_EQ(*store.updateState, MacUpdateState::current);
    EXPECT_EQ(*store.updateMessage, "Tidewell 2.1 is out.");
    fixture.observer->send(policy("120", "90"));
    fixture.observer->send(std::optional<MacReleasePolicy>());
    EXPECT_EQ(*store.updateState, MacUpdateState::current);
    EXPECT_EQ(*store.updateMessage, "Tidewell 2.1 is out.");
}

TEST(MacReleasePolicyStore, AReleasedStoreIgnoresLateResults) {
    StoreFixture fixture;
    fixture.store->startObserving();
    // A copy of the callback outlives the store, the way a late result from the observer would.
    auto callback = fixture.observer->callbacks.back();
    const std::weak_ptr<MacReleasePolicyStore> released = fixture.store;
    fixture.store.reset();
    // The observation's callback must not be what keeps the store alive.
    EXPECT_TRUE(released.expired());
    // Running the callback after release must neither revive the store nor fail; it only finds the
    // store gone.
    callback(policy("120", "90"));
    EXPECT_TRUE(released.expired());
}

}  // namespace
}  // namespace tidewell
