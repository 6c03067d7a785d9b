#pragma once

#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/reactive/Cancellable.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/LazyVStack.h"
#include "platform/ui/Node.h"
#include "platform/ui/RepeatingAnimations.h"
#include "platform/ui/TreeBuilder.h"
#include "platform/ui/View.h"

#include <boost/asio/cancellation_signal.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tidewell::platform::ui {

// Shows one root view: builds its tree, keeps the state of its views between
// renders, runs their lifecycle hooks and tasks on the main actor, renders
// again when state or an observed publisher changes or a timeline ticks, and
// takes presses and edits the way a person gives them.
class ViewHost final : public std::enable_shared_from_this<ViewHost> {
public:
    static std::shared_ptr<ViewHost> create(View root, MainActor& mainActor, Clock& clock);

    ViewHost(const ViewHost&) = delete;
    ViewHost& operator=(const ViewHost&) = delete;
    ~ViewHost();

    // The current tree, rendered first when anything it shows has changed. It
    // stays valid until the next render, which any interaction may cause.
    const Node& tree();

    void setColorScheme(ColorScheme scheme);
    void setScenePhase(ScenePhase phase);
    void setReduceMotion(bool reduceMotion);
    void setLocale(std::string locale);
    // The room the root view is offered, which geometry readers report.
    void setRootSize(Size size);
    const EnvironmentValues& rootEnvironment() const { return rootEnvironment_; }

    // Whether anything shows the tree. While nothing does, neither a change
    // nor the clock renders it until the tree is asked for or shown again.
    void setShown(bool shown);

    // Runs on the main actor once the tree has been built again after a change.
    std::function<void()> didRender;

    // Renders again whenever `publisher` sends a value.
    template <class Publisher>
    void observe(const Publisher& publisher) {
        observations_.push_back(publisher.sink([weakHost = weak_from_this()](const auto&) {
            if (const auto host = weakHost.lock()) host->invalidate();
        }));
    }

    // Interaction. Each takes a node of the current tree (or of an earlier one
    // whose node is still shown) and answers whether the control took it: a
    // disabled or vanished control, a control of another kind, and any control
    // outside the sheet or alert presented on top refuse.
    bool perform(const Node& node, const Interaction& interaction);
    bool press(const Node& button) { return perform(button, interaction::Press{}); }
    // Holds the pointer down on a button, which then draws pressed, and lets
    // go of it; letting go runs the action of an enabled button.
    bool pressDown(const Node& button) { return perform(button, interaction::PressDown{}); }
    bool release(const Node& button) { return perform(button, interaction::Release{}); }
    // Turns a toggle or a disclosure group over, from the value it shows now.
    bool toggle(const Node& control);
    bool type(const Node& textField, std::string text) {
        return perform(textField, interaction::Type{std::move(text)});
    }
    bool submit(const Node& textField) { return perform(textField, interaction::Submit{}); }
    bool increment(const Node& stepper) { return perform(stepper, interaction::Increment{}); }
    bool decrement(const Node& stepper) { return perform(stepper, interaction::Decrement{}); }
    bool select(const Node& picker, int index) { return perform(picker, interaction::Select{index}); }

    // The node with that stable id in the current tree, rendered first when needed.
    const Node* node(std::string_view id);
    // Counts renders; a tree once shown is never rendered under the same number again.
    std::uint64_t renderVersion() const { return renderVersion_; }
    // The nodes of the current tree that the renders after `version` built
    // again for the clock alone and that may draw otherwise since then, none
    // inside another. Nothing when one of those renders built the whole tree.
    std::optional<std::vector<const Node*>> rebuiltSince(std::uint64_t version) const;
    // Whether the node at `id` is missing now, or is not the same kind of
    // control with the same label as in the render `seenVersion`. Renders in
    // between do not count: one the page never showed may have rebuilt it.
    bool hasChangedMeaning(std::string_view id, std::uint64_t seenVersion);
    // The same between the renders `from` and `to`: whether the node was
    // missing in either, or meant something else in `to` than in `from`.
    bool hasChangedMeaning(std::string_view id, std::uint64_t from, std::uint64_t to);
    // What a page shows of the lazy stack with that stable id; it builds
    // other rows only when the rows in reach or their height changed. Answers
    // whether the current tree has such a stack.
    bool showListViewport(std::string_view id, const ListViewport& viewport);
    // Sends a key press to the enabled control that holds its shortcut, if any,
    // within the sheet or alert on top; answers whether one took it.
    bool pressKey(const KeyPress& key);
    // What a key press would reach now: the control that holds its shortcut,
    // the button that answers an alert or the sheet that Escape closes; null
    // when nothing would.
    const Node* keyTarget(const KeyPress& key);

private:
    ViewHost(View root, MainActor& mainActor, Clock& clock);

    struct RunningTask {
        std::any key;
        std::shared_ptr<boost::asio::cancellation_signal> cancellation;
    };

    void invalidate();
    // A timeline wants the next render: with nothing else changed, it builds
    // again only the views that read the clock.
    void tick();
    // Closes a presented sheet, as Escape does.
    bool closeSheet(const Node& root, const Node& sheet);
    void render();
    void renderClockOnly();
    void runHooks(RenderHooks hooks);
    void scheduleTick(std::optional<Clock::TimePoint> date);
    // Runs what changed between two renders' hooks: of the whole tree, or of
    // only the views at the paths `within` when the render built only those.
    void applyHooks(const RenderHooks& previous, const RenderHooks& hooks, const std::vector<std::string>* within);
    void startTask(const std::string& identity, const Task& task);
    void cancel(const RunningTask& task);
    const Node* accepting(const std::string& path);
    template <class Kind>
    const Kind* accepting(const std::string& path);
    bool act(const std::string& path, const Interaction& interaction);
    // Over the whole tree, or over only the nodes a render for the clock built again.
    void recordMeanings(const std::vector<const Node*>* rebuilt = nullptr);

    View root_;
    MainActor& mainActor_;
    Clock& clock_;
    EnvironmentValues rootEnvironment_;
    Size rootSize_;
    std::shared_ptr<const std::function<void()>> invalidate_;
    StateStore states_;
    std::unique_ptr<Node> tree_;
    RepeatingAnimations repeatingAnimations_;
    bool needsRender_ = true;
    // Something besides the clock changed since the last render.
    bool needsWholeRender_ = true;
    bool renderPosted_ = false;
    bool shown_ = true;
    std::set<std::string> pressedPaths_;
    RenderHooks shownHooks_;
    std::map<std::string, std::any> lastChangeValues_;
    std::map<std::string, RunningTask> runningTasks_;
    std::uint64_t renderVersion_ = 0;
    std::uint64_t wholeRenderVersion_ = 0;
    // The views built again for the clock alone since the last whole render,
    // by their paths: the node each became and the render that built it.
    struct ClockRebuild {
        const Node* node = nullptr;
        std::uint64_t version = 0;
    };
    std::map<std::string, ClockRebuild, std::less<>> clockRebuilds_;
    // What the control at a path meant from a render on; none while no control was there.
    struct Meaning {
        std::optional<std::string> text;
        std::uint64_t since = 0;
    };
    // The latest meanings of each path, oldest first.
    std::map<std::string, std::deque<Meaning>, std::less<>> meanings_;
    // The kept views whose controls' meanings are recorded: while one is kept, they mean the same.
    std::unordered_set<std::shared_ptr<const KeptBuild>> recordedKept_;
    Cancellable timelineWakeUp_;
    std::vector<Cancellable> observations_;
};

}  // namespace tidewell::platform::ui
