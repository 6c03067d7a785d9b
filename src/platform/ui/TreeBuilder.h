#pragma once

#include "platform/async/Clock.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Node.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace tidewell::platform::ui {

class View;
class ViewContent;

// How the node of a view whose build read the clock was built, so that a
// render for the clock alone builds that view again and nothing else.
struct ClockScope {
    std::shared_ptr<const View> view;
    EnvironmentValues environment;
    Size proposed;
    // The path the view was built under.
    std::string path;
    // The views around it, which its own may refer to.
    std::vector<std::shared_ptr<const ViewContent>> around;
    // It read the time itself, and so changes whenever the clock moves.
    bool readsNow = false;
    // When a timeline inside wants the next render.
    std::optional<Clock::TimePoint> nextRenderDate;
    // Whether a value it worked out from the clock differs at a time.
    std::vector<std::function<bool(Clock::TimePoint)>> changedAt;

    bool isDue(Clock::TimePoint now) const;
};

// What one render collects besides the tree: the hooks to run once it is
// shown, by the identity of the view that declared them, and when the
// earliest timeline wants the next render.
struct RenderHooks {
    std::map<std::string, std::function<void()>> appear;
    std::map<std::string, std::function<void()>> disappear;
    std::map<std::string, OnChange> changes;
    std::map<std::string, Task> tasks;
    std::optional<Clock::TimePoint> nextTimelineDate;
};

// The nodes of kept views in the last render, by their views' paths, and the
// hooks that render collected: a view whose inputs have not changed takes its
// node over from there.
struct LastRender {
    // Keyed by the paths their builds hold, which outlive the render.
    std::unordered_map<std::string_view, Node*> keptNodes;
    const RenderHooks* hooks = nullptr;
};

// Builds views into nodes for one render of a host.
class TreeBuilder final {
public:
    TreeBuilder(StateStore& states, Clock::TimePoint now, const std::set<std::string>& pressedPaths, Size rootSize,
                LastRender last = {})
        : states_(states),
          now_(now),
          pressedPaths_(pressedPaths),
          proposed_(rootSize),
          last_(std::move(last)) {}

    Node build(const View& view, const EnvironmentValues& environment, std::string path);
    // The view of `scope` built again, for a render when only the clock moved.
    Node rebuild(const ClockScope& scope);

    // For contents: build children in the node's environment, each under its
    // key or position; empty views take a position but no node.
    void buildChildren(const std::vector<View>& views, Node& node);
    // For composites and timelines: the node becomes the body's node.
    void buildBody(const View& body, Node& node);
    BuildContext contextFor(const Node& node, const std::type_info& viewType);

    bool isPressed(const std::string& path) const { return pressedPaths_.contains(path); }
    // For contents that keep state of their own under their node's path.
    StateStore& states() { return states_; }
    // The time for content that shows it, such as a timeline's.
    Clock::TimePoint now() {
        readsClock_.shown = true;
        return now_;
    }
    // The room offered to the content being built: the root size, narrowed by
    // every fixed or bounded frame and padding around it.
    Size proposedSize() const { return proposed_; }
    void requestRenderAt(Clock::TimePoint date);

    RenderHooks takeHooks() { return std::move(hooks_); }

private:
    Node buildNew(const View& view, const EnvironmentValues& environment, std::string path);
    Node buildKept(const View& view, const EnvironmentValues& environment, std::string path);
    void takeOver(const std::string& path, const KeptBuild& kept);
    std::vector<std::string> pressedWithin(std::string_view path) const;
    std::shared_ptr<Node> attachment(const Modifier& modifier, const EnvironmentValues& environment,
                                     const std::string& key);
    std::shared_ptr<Node> layerNode(const View& view, const EnvironmentValues& environment, const std::string& path);
    std::shared_ptr<Node> buildAlert(const Alert& alert, const EnvironmentValues& environment, std::string path);

    // What the view being built read of the clock.
    struct ClockReads {
        bool now = false;
        bool shown = false;
        std::vector<std::function<bool(Clock::TimePoint)>> changedAt;
        std::optional<Clock::TimePoint> nextRenderDate;
    };

    StateStore& states_;
    Clock::TimePoint now_;
    ClockReads readsClock_;
    // The contents of the views being built, outermost first.
    std::vector<const std::shared_ptr<const ViewContent>*> building_;
    const std::set<std::string>& pressedPaths_;
    RenderHooks hooks_;
    Size proposed_;
    LastRender last_;
    bool clockRead_ = false;
};

// The nodes in `root` that kept views built, by their views' paths.
std::unordered_map<std::string_view, Node*> keptNodes(Node& root);

// The room a modifier leaves its content of the room offered to it.
Size proposalInside(const Modifier& modifier, Size offered);

// Applies an environment-setting modifier; others leave the values alone.
void applyEnvironment(const Modifier& modifier, EnvironmentValues& environment);

}  // namespace tidewell::platform::ui
