/*
 * Tests the relay that passes length-prefixed native messages between a browser extension and the
 * app, and the reader that splits such a byte stream into frames. Helper functions build frames by
 * hand and decode whatever bytes a side received. The harness runs the relay on its own thread
 * between a pipe for the extension and a socket pair for the app. Closing the extension's writing
 * end ends the relay, so the harness can then join the thread and drain both sides. The cases
 * check which messages cross in each direction and which refusal is logged.
 */
#include "blocking/browser/NativeMessagingHostRelay.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace tidewell {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Writes the length in host byte order as a four-byte prefix, then that many 'x' bytes, so a test
// can declare lengths past the limit; length 3 gives 4 + 3 = 7 bytes.
std::string frameOfLength(std::uint32_t length) {
    std::string frame(sizeof length, '\0');
    std::memcpy(frame.data(), &length, sizeof length);
    return frame + std::string(length, 'x');
}

// Distinct ids let a test tell answers apart in what a side received.
std::string answer(std::uint64_t id) {
    return encodeBrowserBridgeMessage(BrowserBridgeActiveTab{id, BrowserBridgeTab{7, "https://example.com/"}});
}

std::string readToEnd(int descriptor) {
    std::string bytes;
    char chunk[4096];
    // Stops only at end of file or an error, so the writing end must already be closed or this
    // blocks.
    for (ssize_t count; (count = ::read(descriptor, chunk, sizeof chunk)) > 0;) bytes.append(chunk, count);
    return bytes;
}

std::vector<std::string> messagesOf(const std::string& bytes) {
    NativeMessageReader reader;
    reader.append(bytes);
    std::vector<std::string> messages;
    while (const auto item = reader.next()) messages.push_back(std::get<std::string>(*item));
    return messages;
}

// A relay between a pipe standing for the extension and a socket pair standing
// for the app, on a thread of its own until the extension's side closes.
class RelayHarness {
public:
    RelayHarness() {
        if (::pipe(fromExtension_) != 0 || ::pipe(toExtension_) != 0 ||
            ::socketpair(AF_UNIX, SOCK_STREAM, 0, app_) != 0) {
            throw std::runtime_error("no pipes");
        }
        // Once run() returns, closing toExtension_[1] gives readers of toExtension_[0] an end of
        // file.
        relayThread_ = std::jthread([this] {
            NativeMessagingHostRelay relay(
                "chromium", fromExtension_[0], toExtension_[1], [this] { return std::optional(app_[1]); },
                std::chrono::milliseconds(100), platform::Logger("test", "BrowserHost", logs));
            relay.run();
            ::close(toExtension_[1]);
        });
    }
    // The body runs before members are destroyed, so the extension's writing end is already closed
    // when the jthread joins. That ends run() even if finish() was never called. After finish()
    // the descriptor is -1, and that close simply fails.
    ~RelayHarness() {
        for (int descriptor : {fromExtension_[0], fromExtension_[1], toExtension_[0], app_[0]}) ::close(descriptor);
    }

    void extensionSends(std::string_view bytes) {
        ASSERT_EQ(::write(fromExtension_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void appSends(std::string_view bytes) {
        ASSERT_EQ(::write(app_[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Closes the extension's side, which ends the relay, and returns what each side received.
    std::pair<std::vector<std::string>, std::vector<std::string>> finish() {
        ::close(std::exchange(fromExtension_[1], -1));
        // The join comes first because the relay thread closes toExtension_[1] only after run()
        // returns, and readToEnd needs that end of file.
        relayThread_.join();
        return {messagesOf(readToEnd(app_[0])), messagesOf(readToEnd(toExtension_[0]))};
    }

    // Returns the first whole frame, or an empty string if the stream ends or fails before one is
    // complete.
    std::string readOneFromExtensionSide() {
        NativeMessageReader reader;
        char chunk[4096];
        for (;;) {
            if (auto item = reader.next()) return std::get<std::string>(*item);
            const auto count = ::read(toExtension_[0], chunk, sizeof chunk);
            if (count <= 0) return {};
            reader.append({chunk, static_cast<std::size_t>(count)});
        }
    }

    // Handed to the relay's logger, so each test reads the relay's log lines here.
    std::shared_ptr<platform::MemoryLogSink> logs = std::make_shared<platform::MemoryLogSink>();

private:
    int fromExtension_[2]{};
    int toExtension_[2]{};
    int app_[2]{};
    std::jthread relayThread_;
};

// The stream is fed one byte at a time, and next() is drained after each byte. The oversize frame
// is reported with its declared length and its body is skipped, so the frame after it still
// decodes intact.
TEST(NativeMessageReaderTest, FramesArriveWholeHoweverTheBytesAreSplit) {
    const auto stream =
        nativeMessageFrame(answer(1)) + frameOfLength(maximumNativeMessageSize + 1) + nativeMessageFrame(answer(2));
    NativeMessageReader reader;
    std::vector<NativeMessageReader::Item> items;
    for (const char byte : stream) {
        reader.append({&byte, 1});
        while (auto item = reader.next()) items.push_back(std::move(*item));
    }
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(std::get<std::string>(items[0]), answer(1));
    EXPECT_EQ(std::get<NativeMessageReader::Oversize>(items[1]).length, maximumNativeMessageSize + 1);
    EXPECT_EQ(std::get<std::string>(items[2]), answer(2));
}

// Each test expects this as the first message the app receives.
const std::string hello = encodeBrowserBridgeMessage(BrowserBridgeHello{"chromium"});

TEST(NativeMessagingHostRelayTest, RelaysOnlyWellFormedAnswersFromTheExtension) {
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<std::string> relayed;
        std::string logged;
    };
    // The logs show the limit as 1048576: a frame of exactly that length is read and then refused
    // as not JSON, while 1048577 is refused by size alone.
    const std::vector<Case> cases{
        {"good answer", nativeMessageFrame(answer(1)), {answer(1)}, ""},
        {"frame of exactly the limit is read and judged",
         frameOfLength(maximumNativeMessageSize),
         {},
         "Refused a malformed message from the extension"},
        {"oversize frame is skipped whole",
         frameOfLength(maximumNativeMessageSize + 1),
         {},
         "Refused an oversize message of 1048577 bytes from the extension"},
        {"not JSON", nativeMessageFrame("{\"type\":"), {}, "Refused a malformed message from the extension"},
        {"answer without its id",
         nativeMessageFrame(R"({"type":"activeTab","tabId":1,"url":"x"})"),
         {},
         "Refused a malformed message from the extension"},
        {"request from the extension",
         nativeMessageFrame(encodeBrowserBridgeMessage(BrowserBridgeGetActiveTab{3})),
         {},
         "Refused an unexpected message from the extension"},
        {"hello from the extension", nativeMessageFrame(hello), {}, "Refused an unexpected message from the extension"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        RelayHarness harness;
        harness.extensionSends(testCase.bytes);
        // Whatever came before, the stream stays in step for the next message.
        harness.extensionSends(nativeMessageFrame(answer(99)));
        const auto [toApp, toExtension] = harness.finish();

        // The app should receive the hello, then any relayed answer, then answer 99, in that
        // order.
        std::vector<std::string> expected{hello};
        expected.insert(expected.end(), testCase.relayed.begin(), testCase.relayed.end());
        expected.push_back(answer(99));
        EXPECT_THAT(toApp, ElementsAreArray(expected));
        EXPECT_TRUE(toExtension.empty());
        const auto logged = harness.logs->messages();
        // An empty expectation means no log line at all.
        if (testCase.logged.empty()) {
            EXPECT_TRUE(logged.empty());
        } else {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_THAT(logged.front(), HasSubstr(testCase.logged));
        }
    }
}

// The first three frames should each be refused, in the order sent, and only the request should be
// forwarded.
TEST(NativeMessagingHostRelayTest, RelaysOnlyTheAppsRequestsToTheExtension) {
    RelayHarness harness;
    const auto request =
        encodeBrowserBridgeMessage(BrowserBridgeSetTabURL{4, 7, "https://a.example/", "https://b.example/"});
    harness.appSends(frameOfLength(maximumNativeMessageSize + 1));
    harness.appSends(nativeMessageFrame(answer(5)));
    harness.appSends(nativeMessageFrame("[]"));
    harness.appSends(nativeMessageFrame(request));
    // Waiting for the request means every earlier frame was handled before finish() closes the
    // extension's side.
    EXPECT_EQ(harness.readOneFromExtensionSide(), request);

    const auto [toApp, toExtension] = harness.finish();
    EXPECT_THAT(toApp, ElementsAreArray({hello}));
    // Empty because the request was already taken by readOneFromExtensionSide.
    EXPECT_TRUE(toExtension.empty());
    EXPECT_THAT(
        harness.logs->messages(),
        ElementsAreArray({"Refused an oversize message of 1048577 bytes from Tidewell",
                          "Refused an unexpected message from Tidewell", "Refused a malformed message from Tidewell"}));
}

}  // namespace
}  // namespace tidewell
