#include "platform/ui/ViewHost.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

namespace tidewell::platform::ui {

namespace {

// Hooks that change state trigger another render; a view that does so on every
// render would otherwise never let the host settle.
constexpr int maximumRenderPasses = 16;

}  // namespace

std::shared_ptr<ViewHost> ViewHost::create(View root, MainActor& mainActor, Clock& clock) {
    auto host = std::shared_ptr<ViewHost>(new ViewHost(std::move(root), mainActor, clock));
    std::weak_ptr<ViewHost> weakHost = host;
    host->invalidate_ = std::make_shared<const std::function<void()>>([weakHost] {
        if (const auto strongHost = weakHost.lock()) strongHost->invalidate();
    });
    host->states_ = StateStore(host->invalidate_);
    return host;
}

ViewHost::ViewHost(View root, MainActor& mainActor, Clock& clock)
    : root_(std::move(root)),
      mainActor_(mainActor),
      clock_(clock),
      states_(nullptr) {}

ViewHost::~ViewHost() {
    for (auto& [identity, task] : runningTasks_) task.cancellation->emit(boost::asio::cancellation_type::terminal);
}

const Node& ViewHost::tree() {
    for (int pass = 0; needsRender_ && pass < maximumRenderPasses; ++pass) render();
    return *tree_;
}

void ViewHost::setColorScheme(ColorScheme scheme) {
    rootEnvironment_.colorScheme = scheme;
    invalidate();
}

void ViewHost::setScenePhase(ScenePhase phase) {
    rootEnvironment_.scenePhase = phase;
    invalidate();
}

void ViewHost::setReduceMotion(bool reduceMotion) {
    rootEnvironment_.reduceMotion = reduceMotion;
    invalidate();
}

void ViewHost::setLocale(std::string locale) {
    rootEnvironment_.locale = std::move(locale);
    invalidate();
}

void ViewHost::invalidate() {
    needsRender_ = true;
    if (renderPosted_) return;
    renderPosted_ = true;
    mainActor_.post([weakHost = weak_from_this()] {
        const auto host = weakHost.lock();
        if (!host) return;
        host->renderPosted_ = false;
        host->tree();
    });
}

void ViewHost::render() {
    needsRender_ = false;
    states_.beginRender();
    TreeBuilder builder(states_, clock_.now(), pressedPaths_);
    tree_ = std::make_unique<Node>(builder.build(root_, rootEnvironment_, "root"));
    tree_->linkParents();
    states_.endRender();
    runHooks(builder.takeHooks());
}

void ViewHost::runHooks(RenderHooks hooks) {
    timelineWakeUp_ = hooks.nextTimelineDate ? clock_.schedule(*hooks.nextTimelineDate - clock_.now(),
                                                               [weakHost = weak_from_this()] {
                                                                   if (const auto host = weakHost.lock())
                                                                       host->invalidate();
                                                               })
                                             : Cancellable{};

    const RenderHooks previous = std::exchange(shownHooks_, hooks);
    for (const auto& [identity, action] : previous.disappear)
        if (!hooks.disappear.contains(identity)) action();
    for (const auto& [identity, action] : hooks.appear)
        if (!previous.appear.contains(identity)) action();

    std::erase_if(lastChangeValues_, [&](const auto& entry) { return !hooks.changes.contains(entry.first); });
    for (const auto& [identity, change] : hooks.changes) {
        const auto last = lastChangeValues_.find(identity);
        if (last == lastChangeValues_.end()) {
            lastChangeValues_.emplace(identity, change.value);
            if (change.initial) change.action(change.value, change.value);
        } else if (!change.equal(last->second, change.value)) {
            const std::any oldValue = std::exchange(last->second, change.value);
            change.action(oldValue, change.value);
        }
    }

    for (auto running = runningTasks_.begin(); running != runningTasks_.end();) {
        const auto task = hooks.tasks.find(running->first);
        if (task == hooks.tasks.end() || !task->second.equal(running->second.key, task->second.key)) {
            running->second.cancellation->emit(boost::asio::cancellation_type::terminal);
            running = runningTasks_.erase(running);
        } else {
            ++running;
        }
    }
    for (const auto& [identity, task] : hooks.tasks)
        if (!runningTasks_.contains(identity)) startTask(identity, task);
}

void ViewHost::startTask(const std::string& identity, const Task& task) {
    auto cancellation = std::make_shared<boost::asio::cancellation_signal>();
    // A coroutine lambda's captures live in the lambda object, so it is kept
    // until the coroutine ends, however soon the view drops its own copy.
    auto start = std::make_shared<const std::function<boost::asio::awaitable<void>()>>(task.start);
    runningTasks_.emplace(identity, RunningTask{task.key, cancellation});
    const auto finished = [cancellation, start](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const boost::system::system_error& failure) {
            // A task cancelled because its view went away or its key changed.
            if (failure.code() == boost::asio::error::operation_aborted) return;
            throw;
        }
    };
    boost::asio::co_spawn(mainActor_.context(), (*start)(),
                          boost::asio::bind_cancellation_slot(cancellation->slot(), finished));
}

// A person's input may change anything a view shows, also through bindings to
// values the host does not observe, so every accepted interaction renders again.
const Node* ViewHost::current(const Node& node, NodeKind kind) {
    // Copied first: rendering replaces the tree `node` may belong to.
    const std::string path = node.path;
    const Node* found = tree().find([&](const Node& candidate) { return candidate.path == path; });
    if (!found || found->kind != kind || !found->environment.isEnabled) return nullptr;
    return found;
}

bool ViewHost::press(const Node& button) {
    pressDown(button);
    return release(button);
}

void ViewHost::pressDown(const Node& button) {
    pressedPaths_.insert(button.path);
    invalidate();
}

bool ViewHost::release(const Node& button) {
    pressedPaths_.erase(button.path);
    invalidate();
    const Node* found = current(button, NodeKind::button);
    if (!found) return false;
    const auto action = found->control.action;
    action();
    invalidate();
    return true;
}

bool ViewHost::toggle(const Node& control) {
    const Node* found =
        current(control, control.kind == NodeKind::disclosureGroup ? NodeKind::disclosureGroup : NodeKind::toggle);
    if (!found || !found->control.isOn) return false;
    found->control.isOn->set(!found->control.isOn->get());
    invalidate();
    return true;
}

bool ViewHost::type(const Node& textField, std::string text) {
    const Node* found = current(textField, NodeKind::textField);
    if (!found) return false;
    found->control.text->set(std::move(text));
    invalidate();
    return true;
}

bool ViewHost::submit(const Node& textField) {
    const Node* found = current(textField, NodeKind::textField);
    if (!found || !found->environment.submit) return false;
    const auto submit = found->environment.submit;
    submit();
    invalidate();
    return true;
}

bool ViewHost::increment(const Node& stepper) {
    const Node* found = current(stepper, NodeKind::stepper);
    if (!found) return false;
    const auto increment = found->control.increment;
    increment();
    invalidate();
    return true;
}

bool ViewHost::decrement(const Node& stepper) {
    const Node* found = current(stepper, NodeKind::stepper);
    if (!found) return false;
    const auto decrement = found->control.decrement;
    decrement();
    invalidate();
    return true;
}

bool ViewHost::select(const Node& picker, int index) {
    const Node* found = current(picker, NodeKind::picker);
    if (!found || index < 0 || index >= static_cast<int>(found->control.options.size())) return false;
    const auto select = found->control.select;
    select(index);
    invalidate();
    return true;
}

}  // namespace tidewell::platform::ui
