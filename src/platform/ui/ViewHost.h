#pragma once

#include "platform/async/Clock.h"
#include "platform/async/MainActor.h"
#include "platform/reactive/Cancellable.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/Node.h"
#include "platform/ui/TreeBuilder.h"
#include "platform/ui/View.h"

#include <boost/asio/cancellation_signal.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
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
    const EnvironmentValues& rootEnvironment() const { return rootEnvironment_; }

    // Renders again whenever `publisher` sends a value.
    template <class Publisher>
    void observe(const Publisher& publisher) {
        observations_.push_back(publisher.sink([weakHost = weak_from_this()](const auto&) {
            if (const auto host = weakHost.lock()) host->invalidate();
        }));
    }

    // Interaction. Each takes a node of the current tree (or of an earlier one
    // whose node is still shown) and answers whether the control took it: a
    // disabled or vanished control refuses.
    bool press(const Node& button);
    // Holds the pointer down on a button, which then draws pressed, and lets
    // go of it; letting go runs the action of an enabled button.
    void pressDown(const Node& button);
    bool release(const Node& button);
    bool toggle(const Node& control);
    bool type(const Node& textField, std::string text);
    bool submit(const Node& textField);
    bool increment(const Node& stepper);
    bool decrement(const Node& stepper);
    bool select(const Node& picker, int index);

private:
    ViewHost(View root, MainActor& mainActor, Clock& clock);

    struct RunningTask {
        std::any key;
        std::shared_ptr<boost::asio::cancellation_signal> cancellation;
    };

    void invalidate();
    void render();
    void runHooks(RenderHooks hooks);
    void startTask(const std::string& identity, const Task& task);
    const Node* current(const Node& node, NodeKind kind);

    View root_;
    MainActor& mainActor_;
    Clock& clock_;
    EnvironmentValues rootEnvironment_;
    std::shared_ptr<const std::function<void()>> invalidate_;
    StateStore states_;
    std::unique_ptr<Node> tree_;
    bool needsRender_ = true;
    bool renderPosted_ = false;
    std::set<std::string> pressedPaths_;
    RenderHooks shownHooks_;
    std::map<std::string, std::any> lastChangeValues_;
    std::map<std::string, RunningTask> runningTasks_;
    Cancellable timelineWakeUp_;
    std::vector<Cancellable> observations_;
};

}  // namespace tidewell::platform::ui
