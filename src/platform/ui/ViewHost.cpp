#include "platform/ui/ViewHost.h"

#include <boost/asio/post.hpp>

#include "platform/foundation/Overloaded.h"
#include "platform/ui/NodeLook.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <cmath>

namespace tidewell::platform::ui {

namespace {

// Hooks that change state trigger another render; a view that does so on every
// render would otherwise never let the host settle.
constexpr int maximumRenderPasses = 16;
// How far back a page's view of a control can be checked: a press from a page
// that has fallen further behind is refused.
constexpr std::size_t rememberedMeanings = 16;
constexpr std::uint64_t rendersToRememberAGoneControl = 64;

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
    for (auto& [identity, task] : runningTasks_) cancel(task);
}

void ViewHost::cancel(const RunningTask& task) {
    task.cancellation->emit(boost::asio::cancellation_type::terminal);
    // Asio hands the cancellation on through a handler it posts and keeps in
    // the signal's memory, even for a task that has ended: the signal must
    // outlive that handler.
    boost::asio::post(mainActor_.context(), [signal = task.cancellation] {});
}

const Node& ViewHost::tree() {
    for (int pass = 0; needsRender_ && pass < maximumRenderPasses; ++pass) render();
    return *tree_;
}

bool ViewHost::showListViewport(std::string_view id, const ListViewport& viewport) {
    const Node* list = node(id);
    const auto* lazy = list ? list->as<kind::LazyVStack>() : nullptr;
    if (!lazy) return false;
    // Heights measured to within a fraction of a pixel lay the rows out the same.
    const bool sameHeight = viewport.rowHeight <= 0 || std::abs(viewport.rowHeight - lazy->rowHeight) < 0.5;
    const double rowHeight = sameHeight ? lazy->rowHeight : viewport.rowHeight;
    if (!sameHeight || lazyRowsShown(lazy->count, viewport, rowHeight) != lazy->rows)
        lazyViewportState(states_, list->path).set(viewport);
    return true;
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

void ViewHost::setRootSize(Size size) {
    rootSize_ = size;
    invalidate();
}

void ViewHost::setLocale(std::string locale) {
    rootEnvironment_.locale = std::move(locale);
    invalidate();
}

void ViewHost::setShown(bool shown) {
    shown_ = shown;
    if (shown_ && needsRender_) tick();
}

void ViewHost::invalidate() {
    needsWholeRender_ = true;
    tick();
}

void ViewHost::tick() {
    needsRender_ = true;
    if (renderPosted_ || !shown_) return;
    renderPosted_ = true;
    mainActor_.post([weakHost = weak_from_this()] {
        const auto host = weakHost.lock();
        if (!host) return;
        host->renderPosted_ = false;
        if (!host->shown_) return;
        host->tree();
        if (host->didRender) host->didRender();
    });
}

void ViewHost::render() {
    needsRender_ = false;
    const bool whole = std::exchange(needsWholeRender_, false);
    if (tree_ && !whole) return renderClockOnly();
    ++renderVersion_;
    wholeRenderVersion_ = renderVersion_;
    clockRebuilds_.clear();
    states_.beginRender();
    LastRender last;
    if (tree_) last = {keptNodes(*tree_), &shownHooks_};
    TreeBuilder builder(states_, clock_.now(), pressedPaths_, rootSize_, std::move(last));
    const std::unique_ptr<Node> previous =
        std::exchange(tree_, std::make_unique<Node>(builder.build(root_, rootEnvironment_, "root")));
    tree_->linkParents();
    repeatingAnimations_.update(previous.get(), *tree_);
    states_.endRender();
    recordMeanings();
    runHooks(builder.takeHooks());
}

// Only the outermost views whose reading of the clock is due are built
// again, each where it stood; the rest of the tree, its state and its hooks stay.
void ViewHost::renderClockOnly() {
    const Clock::TimePoint now = clock_.now();
    std::vector<Node*> due;
    std::optional<Clock::TimePoint> next;
    const auto earliest = [&](const std::optional<Clock::TimePoint>& date) {
        if (date && (!next || *date < *next)) next = date;
    };
    const auto visit = [&](auto& self, Node& node) -> void {
        if (node.clockScope) {
            if (node.clockScope->isDue(now)) {
                due.push_back(&node);
                return;
            }
            earliest(node.clockScope->nextRenderDate);
        }
        for (auto& child : node.children) self(self, child);
        for (auto& attachment : node.attachments) self(self, *attachment.node);
    };
    visit(visit, *tree_);

    ++renderVersion_;
    states_.beginRender();
    // The hooks of the views built again, as they were and as they are now; the rest stay as shown.
    RenderHooks previousHooks;
    RenderHooks builtHooks;
    std::vector<std::string> rebuilt;
    std::vector<const Node*> rebuiltNodes;
    for (Node* node : due) {
        const std::shared_ptr<const ClockScope> scope = node->clockScope;
        const auto within = [&](const auto& entry) { return isWithinPath(entry.first, scope->path); };
        const NodeLook look(*node);
        TreeBuilder builder(states_, now, pressedPaths_, scope->proposed, {keptNodes(*node), &shownHooks_});
        Node previous = std::exchange(*node, builder.rebuild(*scope));
        node->parent = previous.parent;
        node->linkParents();
        repeatingAnimations_.updateWithin(previous, *node, scope->path);
        const bool drawnAsBefore = look.drawsAs(previous, *node);
        if (!drawnAsBefore)
            // The kept views around it no longer hold the page they last wrote, nor the meanings recorded for them.
            for (const Node* around = node->parent; around; around = around->parent)
                if (around->kept) {
                    around->kept->page = nullptr;
                    recordedKept_.erase(around->kept);
                }
        // What was rebuilt inside it is gone with the node it was; a node drawn as
        // before still differs from what a page shows where those had not been written yet.
        std::uint64_t changedIn = drawnAsBefore ? 0 : renderVersion_;
        for (const auto& [path, rebuild] : clockRebuilds_)
            if (isWithinPath(path, scope->path)) changedIn = std::max(changedIn, rebuild.version);
        std::erase_if(clockRebuilds_, within);
        if (changedIn > 0) clockRebuilds_.insert_or_assign(scope->path, ClockRebuild{node, changedIn});
        RenderHooks built = builder.takeHooks();
        earliest(built.nextTimelineDate);
        const auto replaceWithin = [&](auto& shown, auto& before, auto& fresh) {
            for (auto entry = shown.lower_bound(scope->path);
                 entry != shown.end() && entry->first.starts_with(scope->path);)
                if (isWithinPath(entry->first, scope->path))
                    before.insert(shown.extract(entry++));
                else
                    ++entry;
            shown.insert(fresh.begin(), fresh.end());
        };
        replaceWithin(shownHooks_.appear, previousHooks.appear, built.appear);
        replaceWithin(shownHooks_.disappear, previousHooks.disappear, built.disappear);
        replaceWithin(shownHooks_.changes, previousHooks.changes, built.changes);
        replaceWithin(shownHooks_.tasks, previousHooks.tasks, built.tasks);
        builtHooks.appear.merge(built.appear);
        builtHooks.disappear.merge(built.disappear);
        builtHooks.changes.merge(built.changes);
        builtHooks.tasks.merge(built.tasks);
        rebuilt.push_back(scope->path);
        if (!drawnAsBefore) rebuiltNodes.push_back(node);
    }
    shownHooks_.nextTimelineDate = next;
    states_.endRenderWithin(rebuilt);
    recordMeanings(&rebuiltNodes);
    scheduleTick(next);
    applyHooks(previousHooks, builtHooks, &rebuilt);
}

std::optional<std::vector<const Node*>> ViewHost::rebuiltSince(std::uint64_t version) const {
    if (version < wholeRenderVersion_) return std::nullopt;
    std::vector<std::pair<std::string_view, const Node*>> rebuilt;
    for (const auto& [path, rebuild] : clockRebuilds_)
        if (rebuild.version > version) rebuilt.emplace_back(path, rebuild.node);
    std::vector<const Node*> outermost;
    for (const auto& [path, node] : rebuilt)
        if (std::ranges::none_of(
                rebuilt, [&](const auto& other) { return other.first != path && isWithinPath(path, other.first); }))
            outermost.push_back(node);
    return outermost;
}

void ViewHost::runHooks(RenderHooks hooks) {
    scheduleTick(hooks.nextTimelineDate);
    const RenderHooks previous = std::exchange(shownHooks_, hooks);
    applyHooks(previous, hooks, nullptr);
}

void ViewHost::scheduleTick(std::optional<Clock::TimePoint> date) {
    timelineWakeUp_ = date ? clock_.schedule(*date - clock_.now(),
                                             [weakHost = weak_from_this()] {
                                                 if (const auto host = weakHost.lock()) host->tick();
                                             })
                           : Cancellable{};
}

void ViewHost::applyHooks(const RenderHooks& previous, const RenderHooks& hooks,
                          const std::vector<std::string>* within) {
    const auto inScope = [&](const std::string& identity) {
        return !within ||
               std::ranges::any_of(*within, [&](const std::string& path) { return isWithinPath(identity, path); });
    };
    for (const auto& [identity, action] : previous.disappear)
        if (!hooks.disappear.contains(identity)) action();
    for (const auto& [identity, action] : hooks.appear)
        if (!previous.appear.contains(identity)) action();

    std::erase_if(lastChangeValues_,
                  [&](const auto& entry) { return inScope(entry.first) && !hooks.changes.contains(entry.first); });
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
        if (!inScope(running->first)) {
            ++running;
            continue;
        }
        const auto task = hooks.tasks.find(running->first);
        if (task == hooks.tasks.end() || !task->second.equal(running->second.key, task->second.key)) {
            cancel(running->second);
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
    const Node& labelled = node.is<kind::DisclosureGroup>() && !node.children.empty() ? node.children.front() : node;
    if (words.empty())
        for (const auto* text : labelled.findAll(
                 [](const Node& candidate) { return candidate.is<kind::Text>() || candidate.is<kind::Label>(); }))
            words += text->accessibilityLabel() + "\n";
    return std::to_string(node.content.index()) + ":" + words;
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

// Clicks pass through a view that takes no part in hit testing, and all it holds.
bool isHitTestable(const Node& node) {
    for (const Node* ancestor = &node; ancestor; ancestor = ancestor->parent)
        for (const auto* hitTesting : ancestor->modifiersOf<AllowsHitTesting>())
            if (!hitTesting->enabled) return false;
    return true;
}

}  // namespace

void ViewHost::recordMeanings(const std::vector<const Node*>* rebuilt) {
    const auto record = [&](std::deque<Meaning>& history, std::optional<std::string> meaning) {
        if (!history.empty() && history.back().text == meaning) return;
        history.push_back(Meaning{std::move(meaning), renderVersion_});
        if (history.size() > rememberedMeanings) history.pop_front();
    };
    // After a render for the clock alone only what it built again can mean something new.
    const bool whole = rebuilt == nullptr;
    const auto isRebuilt = [&](std::string_view path) {
        return std::ranges::any_of(*rebuilt, [&](const Node* node) { return isWithinPath(path, node->path); });
    };
    std::unordered_set<std::string_view> shown;
    std::unordered_set<std::shared_ptr<const KeptBuild>> kept;
    const auto visit = [&](auto& self, const Node& node, bool unchanged) -> void {
        if (node.kept) {
            unchanged = unchanged || recordedKept_.contains(node.kept);
            kept.insert(node.kept);
        }
        if (node.isInteractive()) {
            shown.insert(node.path);
            if (!unchanged) record(meanings_[node.path], meaningOf(node));
        }
        // A sheet is what Escape closes: it means the same for as long as it is shown.
        for (const Node* presented : node.presentations()) {
            shown.insert(presented->path);
            if (!unchanged) record(meanings_[presented->path], "presented");
        }
        for (const auto& child : node.children) self(self, child, unchanged);
        for (const auto& attachment : node.attachments) self(self, *attachment.node, unchanged);
    };
    if (whole) {
        visit(visit, *tree_, false);
        recordedKept_ = std::move(kept);
    } else {
        for (const Node* node : *rebuilt) {
            visit(visit, *node, false);
            // A control around it may be labelled by what it shows.
            for (const Node* around = node->parent; around; around = around->parent)
                if (around->isInteractive()) record(meanings_[around->path], meaningOf(*around));
        }
        std::erase_if(recordedKept_, [&](const auto& build) { return isRebuilt(build->path); });
        recordedKept_.merge(kept);
    }
    const auto age = [&](auto entry) {
        auto& history = entry->second;
        if (!shown.contains(entry->first)) record(history, std::nullopt);
        const bool longGone =
            !history.back().text && renderVersion_ - history.back().since > rendersToRememberAGoneControl;
        return longGone ? meanings_.erase(entry) : std::next(entry);
    };
    if (whole)
        for (auto entry = meanings_.begin(); entry != meanings_.end();) entry = age(entry);
    else
        for (const Node* node : *rebuilt)
            for (auto entry = meanings_.lower_bound(node->path);
                 entry != meanings_.end() && entry->first.starts_with(node->path);)
                entry = isWithinPath(entry->first, node->path) ? age(entry) : std::next(entry);
}

const Node* ViewHost::node(std::string_view id) {
    return tree().find([&](const Node& candidate) { return candidate.path == id; });
}

bool ViewHost::hasChangedMeaning(std::string_view id, std::uint64_t seenVersion) {
    tree();
    return hasChangedMeaning(id, seenVersion, renderVersion_);
}

bool ViewHost::hasChangedMeaning(std::string_view id, std::uint64_t from, std::uint64_t to) {
    tree();
    const auto known = meanings_.find(id);
    if (known == meanings_.end()) return true;
    const auto& history = known->second;
    // The meaning in a render: the latest one recorded at or before it.
    const auto at = [&](std::uint64_t version) {
        const auto meaning = std::find_if(history.rbegin(), history.rend(),
                                          [&](const Meaning& candidate) { return candidate.since <= version; });
        return meaning == history.rend() ? std::nullopt : meaning->text;
    };
    const auto then = at(from);
    const auto now = at(to);
    return !then || !now || then != now;
}

bool ViewHost::pressKey(const KeyPress& key) {
    const Node* target = keyTarget(key);
    if (!target) return false;
    if (target == topPresentation(*tree_)) return closeSheet(*tree_, *target);
    if (target->is<kind::Toggle>()) return toggle(*target);
    return press(*target);
}

const Node* ViewHost::keyTarget(const KeyPress& key) {
    const Node& root = tree();
    const Node* top = topPresentation(root);
    const Node* holder = (top ? *top : root).find([&](const Node& node) {
        const auto* shortcut = node.modifier<KeyboardShortcut>();
        return shortcut && shortcut->matches(key);
    });
    // A shortcut set around a control belongs to the control inside.
    if (holder) return holder->find([](const Node& node) { return node.isInteractive(); });
    if (!top || key != KeyPress{.key = "Escape"}) return nullptr;
    // Escape answers an alert with its cancel button and closes a sheet, as a native one would.
    const auto* alert = top->as<kind::Alert>();
    if (!alert) return top;
    if (!alert->escapeButton) return nullptr;
    std::size_t index = 0;
    return top->find([&](const Node& node) { return node.is<kind::Button>() && index++ == *alert->escapeButton; });
}

bool ViewHost::closeSheet(const Node& root, const Node& sheet) {
    const Node* owner = root.find([&](const Node& node) {
        return std::ranges::any_of(node.attachments, [&](const Attachment& attachment) {
            return attachment.node.get() == &sheet &&
                   std::holds_alternative<Sheet>(node.modifiers[attachment.modifier]);
        });
    });
    if (!owner) return false;
    for (const auto& attachment : owner->attachments)
        if (attachment.node.get() == &sheet)
            if (const auto& dismiss = std::get<Sheet>(owner->modifiers[attachment.modifier]).dismiss) dismiss();
    invalidate();
    return true;
}

// Only an enabled control of the current tree that takes clicks, and within
// the presentation on top when there is one, takes input.
const Node* ViewHost::accepting(const std::string& path) {
    const Node& root = tree();
    const Node* found = root.find([&](const Node& candidate) { return candidate.path == path; });
    if (!found || !found->environment.isEnabled || !isHitTestable(*found)) return nullptr;
    if (const Node* top = topPresentation(root); top && !isWithin(*found, *top)) return nullptr;
    return found;
}

bool ViewHost::toggle(const Node& control) {
    bool isOn = false;
    if (const auto* toggle = control.as<kind::Toggle>()) isOn = toggle->isOn.get();
    if (const auto* group = control.as<kind::DisclosureGroup>()) isOn = group->isExpanded.get();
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

template <class Kind>
const Kind* ViewHost::accepting(const std::string& path) {
    const Node* found = accepting(path);
    return found ? found->as<Kind>() : nullptr;
}

bool ViewHost::act(const std::string& path, const Interaction& interaction) {
    // Each control's callback is copied before it runs: running it may render again.
    return std::visit(
        Overloaded{
            [&](const interaction::Press&) {
                return act(path, interaction::PressDown{}) && act(path, interaction::Release{});
            },
            [&](const interaction::PressDown&) {
                if (!accepting<kind::Button>(path)) return false;
                pressedPaths_.insert(path);
                invalidate();
                return true;
            },
            [&](const interaction::Release&) {
                // Let go even when the button can no longer act, so it stops drawing pressed.
                if (pressedPaths_.erase(path) > 0) invalidate();
                const auto* button = accepting<kind::Button>(path);
                if (!button) return false;
                const auto action = button->action;
                action();
                return true;
            },
            [&](const interaction::SetOn& setOn) {
                if (const auto* toggle = accepting<kind::Toggle>(path)) {
                    const auto isOn = toggle->isOn;
                    isOn.set(setOn.isOn);
                    return true;
                }
                if (const auto* group = accepting<kind::DisclosureGroup>(path)) {
                    const auto isExpanded = group->isExpanded;
                    isExpanded.set(setOn.isOn);
                    return true;
                }
                return false;
            },
            [&](const interaction::Type& typed) {
                const auto* field = accepting<kind::TextField>(path);
                if (!field) return false;
                const auto text = field->text;
                text.set(typed.text);
                return true;
            },
            [&](const interaction::Submit&) {
                const Node* found = accepting(path);
                if (!found || !found->is<kind::TextField>() || !found->environment.submit) return false;
                const auto submit = found->environment.submit;
                submit();
                return true;
            },
            [&](const interaction::Increment&) {
                const auto* stepper = accepting<kind::Stepper>(path);
                if (!stepper) return false;
                const auto increment = stepper->increment;
                increment();
                return true;
            },
            [&](const interaction::Decrement&) {
                const auto* stepper = accepting<kind::Stepper>(path);
                if (!stepper) return false;
                const auto decrement = stepper->decrement;
                decrement();
                return true;
            },
            [&](const interaction::Select& choice) {
                const auto* picker = accepting<kind::Picker>(path);
                if (!picker || choice.index < 0 || choice.index >= static_cast<int>(picker->options.size()))
                    return false;
                const auto select = picker->select;
                select(choice.index);
                return true;
            },
        },
        interaction);
}

}  // namespace tidewell::platform::ui
