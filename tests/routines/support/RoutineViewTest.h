#pragma once

#include "platform/async/MainActor.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Node.h"
#include "platform/ui/ViewHost.h"
#include "routines/WebsiteBlockingStore.h"
#include "routines/support/InMemoryWebsiteBlockingBackend.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::testing {

// Shows a routine view in a host on a main actor and a manual clock, and reads
// and works it the way a person would.
class RoutineViewTest : public ::testing::Test {
protected:
    using Node = platform::ui::Node;

    // Shows the view and runs what its first render started.
    void show(platform::ui::View view) {
        host = platform::ui::ViewHost::create(std::move(view), mainActor, clock);
        settle();
    }
    // Runs what the main actor has ready, then renders what changed.
    void settle() {
        mainActor.runUntilIdle();
        host->tree();
        mainActor.runUntilIdle();
    }
    // Moves virtual time in one-second steps, letting ticking views tick at each.
    void advance(std::chrono::nanoseconds duration) {
        using namespace std::chrono_literals;
        while (duration > 0ns) {
            const auto step = std::min<std::chrono::nanoseconds>(duration, 1s);
            clock.advance(step);
            settle();
            duration -= step;
        }
    }

    const Node& tree() { return host->tree(); }
    bool shows(std::string_view text) { return tree().findText(text) != nullptr; }
    // The button whose label shows `text`, or whose accessibility label or help text is `text`.
    const Node* button(std::string_view text) {
        const Node* node = tree().findText(text);
        if (!node) node = tree().findAccessibilityLabel(text);
        if (!node)
            node = tree().find([&](const Node& candidate) {
                const auto* help = candidate.modifier<platform::ui::Help>();
                return help && help->text == text;
            });
        return node ? node->enclosing<platform::ui::kind::Button>() : nullptr;
    }
    // Presses the button as a person would; false when there is none or it refused.
    bool press(std::string_view text) {
        const Node* found = button(text);
        if (!found) return false;
        const bool pressed = host->press(*found);
        settle();
        return pressed;
    }
    bool isEnabled(const Node* control) { return control && control->environment.isEnabled; }
    // Every text shown, in tree order.
    std::vector<std::string> texts() {
        std::vector<std::string> found;
        for (const auto* node : tree().findAll([](const Node& node) { return node.is<platform::ui::kind::Text>(); }))
            found.push_back(node->as<platform::ui::kind::Text>()->text);
        return found;
    }

    platform::MainActor mainActor;
    // Monday 3 March 2025, 10:00 UTC.
    platform::ManualClock clock{std::chrono::sys_days{std::chrono::March / 3 / 2025} + std::chrono::hours(10)};
    std::shared_ptr<platform::ui::ViewHost> host;
};

// The same, with the real routine store over an in-memory backend.
class RoutineStoreViewTest : public RoutineViewTest {
protected:
    AuthToken token{"token-a"};
    std::shared_ptr<InMemoryWebsiteBlockingBackend> backend =
        std::make_shared<InMemoryWebsiteBlockingBackend>(mainActor);
    std::shared_ptr<WebsiteBlockingStore> store = WebsiteBlockingStore::create(
        backend, nullptr, nullptr,
        platform::Logger("tests", "WebsiteBlockingStore", std::make_shared<platform::MemoryLogSink>()), mainActor);
};

}  // namespace tidewell::testing
