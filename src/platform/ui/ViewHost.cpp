#include "platform/ui/ViewHost.h"

#include "platform/foundation/Overloaded.h"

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
    ++renderVersion_;
    states_.beginRender();
    TreeBuilder builder(states_, clock_.now(), pressedPaths_);
    tree_ = std::make_unique<Node>(builder.build(root_, rootEnvironment_, "root"));
    tree_->linkParents();
    states_.endRender();
    recordMeanings();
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

namespace {

// What a control is to the person using it: its kind and the words it shows.
std::string meaningOf(const Node& node) {
    std::string words = node.accessibilityLabel();
    // A disclosure group is known by its label, not by the content it shows while open.
    const Node& labelled =
        node.kind == NodeKind::disclosureGroup && !node.children.empty() ? node.children.front() : node;
    if (words.empty())
        for (const auto* text : labelled.findAll([](const Node& candidate) {
                 return candidate.kind == NodeKind::text || candidate.kind == NodeKind::label;
             }))
            words += text->text + "\n";
    return std::to_string(static_cast<int>(node.kind)) + ":" + words;
}

// The sheet or alert presented last, which alone takes input; null when none is.
const Node* topPresentation(const Node& root) {
    const Node* top = nullptr;
    root.find([&](const Node& node) {
        for (const auto* presented : node.presentations()) top = presented;
        return false;
    });
    return top;
}

bool isWithin(const Node& node, const Node& container) {
    for (const Node* ancestor = &node; ancestor; ancestor = ancestor->parent)
        if (ancestor == &container) return true;
    return false;
}

}  // namespace

void ViewHost::recordMeanings() {
    std::set<std::string, std::less<>> shown;
    for (const auto* node : tree_->findAll([](const Node& candidate) { return candidate.isInteractive(); })) {
        shown.insert(node->path);
        std::string meaning = meaningOf(*node);
        const auto known = meanings_.find(node->path);
        if (known == meanings_.end())
            meanings_.emplace(node->path, Meaning{std::move(meaning), renderVersion_});
        else if (known->second.text != meaning)
            known->second = Meaning{std::move(meaning), renderVersion_};
    }
    std::erase_if(meanings_, [&](const auto& entry) { return !shown.contains(entry.first); });
}

const Node* ViewHost::node(std::string_view id) {
    return tree().find([&](const Node& candidate) { return candidate.path == id; });
}

bool ViewHost::hasChangedMeaning(std::string_view id, std::uint64_t seenVersion) {
    tree();
    const auto known = meanings_.find(id);
    return known == meanings_.end() || known->second.since > seenVersion;
}

InteractionOutcome ViewHost::perform(std::string_view id, std::uint64_t seenVersion, const Interaction& interaction) {
    const Node* found = node(id);
    if (!found) return InteractionOutcome::unknownNode;
    if (hasChangedMeaning(id, seenVersion)) return InteractionOutcome::changedMeaning;
    return perform(*found, interaction) ? InteractionOutcome::performed : InteractionOutcome::refused;
}

bool ViewHost::pressKey(const KeyPress& key) {
    const Node& root = tree();
    const Node* top = topPresentation(root);
    const Node* holder = (top ? *top : root).find([&](const Node& node) {
        const auto* shortcut = node.modifier<KeyboardShortcut>();
        return shortcut && shortcut->matches(key);
    });
    if (!holder) return false;
    // A shortcut set around a control belongs to the control inside.
    const Node* control = holder->find([](const Node& node) { return node.isInteractive(); });
    if (!control) return false;
    if (control->kind == NodeKind::toggle && control->control.isOn) return toggle(*control);
    return press(*control);
}

// Only an enabled control of the current tree, and within the presentation on
// top when there is one, takes input.
const Node* ViewHost::accepting(const std::string& path, NodeKind kind) {
    const Node& root = tree();
    const Node* found = root.find([&](const Node& candidate) { return candidate.path == path; });
    if (!found || found->kind != kind || !found->environment.isEnabled) return nullptr;
    if (const Node* top = topPresentation(root); top && !isWithin(*found, *top)) return nullptr;
    return found;
}

bool ViewHost::toggle(const Node& control) {
    const bool isOn = control.control.isOn && control.control.isOn->get();
    return perform(control, interaction::SetOn{!isOn});
}

bool ViewHost::perform(const Node& node, const Interaction& interaction) {
    // Copied first: rendering replaces the tree `node` may belong to.
    const std::string path = node.path;
    const bool taken = act(path, interaction);
    // A person's input may change anything a view shows, also through bindings
    // to values the host does not observe, so every accepted input renders again.
    if (taken) invalidate();
    return taken;
}

bool ViewHost::act(const std::string& path, const Interaction& interaction) {
    return std::visit(
        Overloaded{
            [&](const interaction::Press&) {
                return act(path, interaction::PressDown{}) && act(path, interaction::Release{});
            },
            [&](const interaction::PressDown&) {
                if (!accepting(path, NodeKind::button)) return false;
                pressedPaths_.insert(path);
                invalidate();
                return true;
            },
            [&](const interaction::Release&) {
                // Let go even when the button can no longer act, so it stops drawing pressed.
                if (pressedPaths_.erase(path) > 0) invalidate();
                const Node* found = accepting(path, NodeKind::button);
                if (!found) return false;
                const auto action = found->control.action;
                action();
                return true;
            },
            [&](const interaction::SetOn& setOn) {
                const Node* found = accepting(path, NodeKind::toggle);
                if (!found) found = accepting(path, NodeKind::disclosureGroup);
                if (!found || !found->control.isOn) return false;
                const auto isOn = *found->control.isOn;
                isOn.set(setOn.isOn);
                return true;
            },
            [&](const interaction::Type& typed) {
                const Node* found = accepting(path, NodeKind::textField);
                if (!found || !found->control.text) return false;
                const auto text = *found->control.text;
                text.set(typed.text);
                return true;
            },
            [&](const interaction::Submit&) {
                const Node* found = accepting(path, NodeKind::textField);
                if (!found || !found->environment.submit) return false;
                const auto submit = found->environment.submit;
                submit();
                return true;
            },
            [&](const interaction::Increment&) {
                const Node* found = accepting(path, NodeKind::stepper);
                if (!found) return false;
                const auto increment = found->control.increment;
                increment();
                return true;
            },
            [&](const interaction::Decrement&) {
                const Node* found = accepting(path, NodeKind::stepper);
                if (!found) return false;
                const auto decrement = found->control.decrement;
                decrement();
                return true;
            },
            [&](const interaction::Select& choice) {
                const Node* found = accepting(path, NodeKind::picker);
                if (!found || choice.index < 0 || choice.index >= static_cast<int>(found->control.options.size()))
                    return false;
                const auto select = found->control.select;
                select(choice.index);
                return true;
            },
        },
        interaction);
}

}  // namespace tidewell::platform::ui
