/*
 * Builds the node tree for one render from a view tree, reusing the last render's nodes where
 * nothing they depend on changed. build puts a view's key into its path, then hands off to
 * buildKept, which looks the path up in last_.keptNodes, or to buildNew. buildNew walks the
 * modifiers from outside in, building attachments and narrowing environment and proposed size,
 * then lets the content build itself through buildChildren or buildBody. Shared builder state
 * carries proposed_, the building_ stack, what the current view reads of the clock, and the
 * render's hooks.
 */
#include "platform/ui/TreeBuilder.h"

#include "platform/foundation/Overloaded.h"
#include "platform/ui/AlertStyle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <span>
#include <utility>

namespace tidewell::platform::ui {

// Writes each environment modifier into environment; other modifiers fall through. Disabled can
// only clear isEnabled, so once an outer modifier disables a subtree, an inner Disabled(false)
// cannot enable it again.
void applyEnvironment(const Modifier& modifier, EnvironmentValues& environment) {
    std::visit(Overloaded{
                   [&](const SetFont& value) { environment.font = value.font; },
                   [&](const ForegroundColor& value) { environment.foregroundColor = value.color; },
                   [&](const Tint& value) { environment.tint = value.color; },
                   [&](const Tracking& value) { environment.tracking = value.value; },
                   [&](const LineLimit& value) { environment.lineLimit = value.lines; },
                   [&](const MinimumScaleFactor& value) { environment.minimumScaleFactor = value.value; },
                   [&](const MonospacedDigit&) { environment.monospacedDigit = true; },
                   [&](const Truncation& value) { environment.truncationMode = value.mode; },
                   [&](const MultilineTextAlignment& value) { environment.multilineTextAlignment = value.alignment; },
                   [&](const Disabled& value) { environment.isEnabled = environment.isEnabled && !value.isDisabled; },
                   [&](const EnvironmentOverride& value) { value.apply(environment); },
                   [](const auto&) {},
               },
               modifier);
}

// Gives the size a modifier offers to what it wraps. A frame's fixed length replaces the offer and
// a finite maximum caps it: width 300 with maxWidth 200 gives 200, and with an infinite maxWidth
// stays 300. Padding subtracts its insets, never going below zero: height 100 with 8 top and
// bottom gives 84.
Size proposalInside(const Modifier& modifier, Size offered) {
    if (const auto* frame = std::get_if<Frame>(&modifier)) {
        const auto narrowed = [](double length, const std::optional<double>& fixed,
                                 const std::optional<double>& maximum) {
            if (fixed) return *fixed;
            if (maximum && *maximum != infinity) return std::min(length, *maximum);
            return length;
        };
        return {narrowed(offered.width, frame->width, frame->maxWidth),
                narrowed(offered.height, frame->height, frame->maxHeight)};
    }
    if (const auto* padding = std::get_if<Padding>(&modifier)) {
        const EdgeInsets& insets = padding->insets;
        return {std::max(0.0, offered.width - insets.leading - insets.trailing),
                std::max(0.0, offered.height - insets.top - insets.bottom)};
    }
    return offered;
}

namespace {

// A background or overlay covers the view it is attached to: where a frame inside it fixes a length, that length
// and the padding around the frame, else the room the view is offered.
Size layerProposal(std::span<const Modifier> inside, Size offered) {
    std::optional<double> width;
    std::optional<double> height;
    double paddingWidth = 0;
    double paddingHeight = 0;
    // Scans from the modifier just inside the layer towards the content, adding up paddings until
    // a frame fixes a length, and stops once both lengths are found. A background over padding of
    // 10 on each side, over a frame 100 wide, is offered width 120.
    for (auto modifier = inside.rbegin(); modifier != inside.rend() && !(width && height); ++modifier) {
        if (const auto* frame = std::get_if<Frame>(&*modifier)) {
            if (!width && frame->width) width = *frame->width + paddingWidth;
            if (!height && frame->height) height = *frame->height + paddingHeight;
        } else if (const auto* padding = std::get_if<Padding>(&*modifier)) {
            paddingWidth += padding->insets.leading + padding->insets.trailing;
            paddingHeight += padding->insets.top + padding->insets.bottom;
        }
    }
    return {width.value_or(offered.width), height.value_or(offered.height)};
}

// Only these two get layerProposal; sheets and alerts keep the room offered where they are
// attached.
bool coversItsView(const Modifier& modifier) {
    return std::holds_alternative<Background>(modifier) || std::holds_alternative<Overlay>(modifier);
}

}  // namespace

Node TreeBuilder::build(const View& view, const EnvironmentValues& environment, std::string path) {
    // A keyed view is another view when its key changes, wherever it stands.
    if (view.key()) path += "[" + *view.key() + "]";
    // Example: a child keyed 'row' under 'list' gets 'list.[row]' through buildChildren, so it
    // keeps its path when its position changes. Only a view with kept inputs can be reused from
    // the last render; any other is always built anew.
    return view.keptInputs() ? buildKept(view, environment, std::move(path))
                             : buildNew(view, environment, std::move(path));
}

Node TreeBuilder::buildKept(const View& view, const EnvironmentValues& environment, std::string path) {
    // Pressed paths inside this view take part in the match, so a press or release inside forces a
    // rebuild.
    std::vector<std::string> pressed = pressedWithin(path);
    if (const auto last = last_.keptNodes.find(path); last != last_.keptNodes.end()) {
        Node& lastNode = *last->second;
        // The kept record must match the inputs, environment, proposed size, pressed paths and
        // clock, and no state inside the path may have changed since the last render.
        if (lastNode.kept && lastNode.kept->matches(*view.keptInputs(), environment, proposed_, pressed, now_) &&
            !states_.changedWithin(path)) {
            // Hooks, state and render requests of the reused subtree are carried over before the
            // last node is moved into this tree.
            takeOver(path, *lastNode.kept);
            return std::move(lastNode);
        }
    }

    // What the content inside asks for is recorded for it alone, then handed on outwards.
    const auto outerDate = std::exchange(hooks_.nextTimelineDate, std::nullopt);
    const bool outerClockRead = std::exchange(clockRead_, false);
    Node node = buildNew(view, environment, path);
    // The record stores when this subtree next needs a render and, if it read the clock, the time
    // it read.
    node.kept = std::make_shared<const KeptBuild>(KeptBuild{
        .path = std::move(path),
        .inputs = view.keptInputs(),
        .environment = environment,
        .proposed = proposed_,
        .pressedPaths = std::move(pressed),
        .nextRenderDate = hooks_.nextTimelineDate,
        .clockRead = clockRead_ ? std::optional(now_) : std::nullopt,
        .page = nullptr,
    });
    // The outer flag is merged back, so a subtree that read the clock still marks every kept view
    // around it.
    clockRead_ = clockRead_ || outerClockRead;
    // Re-requesting the outer date keeps whichever of the two dates is earlier.
    if (outerDate) requestRenderAt(*outerDate);
    return node;
}

// The hooks and state of the views inside stay as the last render had them.
void TreeBuilder::takeOver(const std::string& path, const KeptBuild& kept) {
    if (last_.hooks) {
        const auto copyWithin = [&](const auto& from, auto& to) {
            // lower_bound and starts_with bound the scan to the sorted keys that begin with the
            // path; isWithinPath then decides which of them lie inside it.
            for (auto entry = from.lower_bound(path); entry != from.end() && entry->first.starts_with(path); ++entry)
                if (isWithinPath(entry->first, path)) to.insert(*entry);
        };
        copyWithin(last_.hooks->appear, hooks_.appear);
        copyWithin(last_.hooks->disappear, hooks_.disappear);
        copyWithin(last_.hooks->changes, hooks_.changes);
        copyWithin(last_.hooks->tasks, hooks_.tasks);
    }
    states_.touchWithin(path);
    // A reused timeline still gets its next tick, and a reused subtree that read the clock still
    // marks the views around it.
    if (kept.nextRenderDate) requestRenderAt(*kept.nextRenderDate);
    if (kept.clockRead) clockRead_ = true;
}

std::vector<std::string> TreeBuilder::pressedWithin(std::string_view path) const {
    std::vector<std::string> pressed;
    // Uses the same prefix scan over the sorted pressed paths, so the result comes out in sorted
    // order.
    for (auto entry = pressedPaths_.lower_bound(std::string(path));
         entry != pressedPaths_.end() && entry->starts_with(path); ++entry)
        if (isWithinPath(*entry, path)) pressed.push_back(*entry);
    return pressed;
}

bool ClockScope::isDue(Clock::TimePoint now) const {
    // A scope that read now is due on every check. Otherwise it is due when its requested date has
    // come, or when any watcher reports a change at now.
    return readsNow || (nextRenderDate && now >= *nextRenderDate) ||
           std::ranges::any_of(changedAt, [&](const auto& changed) { return changed(now); });
}

Node TreeBuilder::rebuild(const ClockScope& scope) {
    // Puts back the contents that surrounded the scope's view, so scopes recorded inside it
    // capture them again, along with the room the view was offered.
    for (const auto& content : scope.around) building_.push_back(&content);
    proposed_ = scope.proposed;
    // The stored path already ends with the view's key, so this goes straight to buildKept or
    // buildNew instead of through build.
    return scope.view->keptInputs() ? buildKept(*scope.view, scope.environment, scope.path)
                                    : buildNew(*scope.view, scope.environment, scope.path);
}

Node TreeBuilder::buildNew(const View& view, const EnvironmentValues& environment, std::string path) {
    const auto& modifiers = view.modifiers();
    // What this view reads of the clock is its own, not the views' around it.
    const ClockReads outerReads = std::exchange(readsClock_, {});
    // Pushed so that scopes recorded by nested views include this content among those around them;
    // it is popped before this view's own scope is made.
    building_.push_back(&view.sharedContent());

    // Modifiers further out apply first, so the one closest to the content
    // wins. Layers and presentations see the environment as it is where they
    // are attached; presentations the room offered there, and backgrounds and
    // overlays the size of the view they cover.
    const Size offered = proposed_;
    EnvironmentValues contentEnvironment = environment;
    std::vector<Attachment> attachments;
    // Counts down from the outermost modifier, the last in the list, to index 0.
    for (std::size_t index = modifiers.size(); index-- > 0;) {
        const Size room = proposed_;
        // Restored right after, so the layer's proposal does not leak inward.
        if (coversItsView(modifiers[index])) proposed_ = layerProposal(std::span(modifiers).first(index), room);
        // Keys have the form 'root.0#2': the view's path, then the modifier's index.
        auto attached = attachment(modifiers[index], contentEnvironment, path + "#" + std::to_string(index));
        proposed_ = room;
        // Inserting at the front leaves attachments in rising modifier order.
        if (attached) attachments.insert(attachments.begin(), Attachment{index, std::move(attached)});
        applyEnvironment(modifiers[index], contentEnvironment);
        proposed_ = proposalInside(modifiers[index], proposed_);
    }

    Node node;
    node.path = path;
    node.environment = contentEnvironment;
    // Content may call buildBody, which replaces node wholesale, its path and modifiers included.
    if (const auto* content = view.content()) content->build(*this, node);
    proposed_ = offered;

    // A composite's node is its body's, whose own modifiers stand closer to the content.
    const std::size_t offset = node.modifiers.size();
    node.modifiers.insert(node.modifiers.end(), modifiers.begin(), modifiers.end());
    for (auto& attached : attachments) {
        // Example: a body node with 2 modifiers puts this view's 3 modifiers at 2 to 4, so an
        // attachment from modifier 1 points to 3.
        attached.modifier += offset;
        node.attachments.push_back(std::move(attached));
    }

    building_.pop_back();
    // Only a view that read the clock itself, in one of the ways readsClock_ records, gets a
    // scope. The scope keeps a copy of the view, the environment and room it had before its
    // modifiers, and the contents around it, which is enough for rebuild to redo this subtree
    // alone.
    if (readsClock_.now || readsClock_.shown || !readsClock_.changedAt.empty()) {
        std::vector<std::shared_ptr<const ViewContent>> around;
        around.reserve(building_.size());
        // Copying the shared pointers keeps the surrounding contents alive with the scope; this
        // view's own content was already popped and is not among them.
        for (const auto* content : building_) around.push_back(*content);
        node.clockScope = std::make_shared<const ClockScope>(ClockScope{
            .view = std::make_shared<const View>(view),
            .environment = environment,
            .proposed = offered,
            .path = std::move(path),
            .around = std::move(around),
            .readsNow = readsClock_.now,
            .nextRenderDate = readsClock_.nextRenderDate,
            .changedAt = std::move(readsClock_.changedAt),
        });
    }
    readsClock_ = outerReads;
    return node;
}

std::shared_ptr<Node> TreeBuilder::attachment(const Modifier& modifier, const EnvironmentValues& environment,
                                              const std::string& key) {
    // Layers, sheets and alerts become nodes of their own under the key; hooks are only recorded
    // under it and attach no node.
    return std::visit(
        Overloaded{
            [&](const Background& layer) { return layer.view ? layerNode(*layer.view, environment, key) : nullptr; },
            [&](const Overlay& layer) { return layer.view ? layerNode(*layer.view, environment, key) : nullptr; },
            [&](const OnAppear& hook) -> std::shared_ptr<Node> {
                hooks_.appear.emplace(key, hook.action);
                return nullptr;
            },
            [&](const OnDisappear& hook) -> std::shared_ptr<Node> {
                hooks_.disappear.emplace(key, hook.action);
                return nullptr;
            },
            [&](const OnChange& hook) -> std::shared_ptr<Node> {
                hooks_.changes.emplace(key, hook);
                return nullptr;
            },
            [&](const Task& task) -> std::shared_ptr<Node> {
                hooks_.tasks.emplace(key, task);
                return nullptr;
            },
            [&](const Sheet& sheet) -> std::shared_ptr<Node> {
                // A sheet that is not presented builds nothing. One that is gets its dismiss
                // action in the environment and its item key in the path, so a sheet for another
                // item is built as another view.
                if (!sheet.isPresented()) return nullptr;
                EnvironmentValues sheetEnvironment = environment;
                sheetEnvironment.dismiss = sheet.dismiss;
                return layerNode(sheet.content(), sheetEnvironment, key + ".sheet" + sheet.itemKey());
            },
            [&](const Alert& alert) {
                return alert.isPresented() ? buildAlert(alert, environment, key + ".alert") : nullptr;
            },
            [](const auto&) -> std::shared_ptr<Node> { return nullptr; },
        },
        modifier);
}

std::shared_ptr<Node> TreeBuilder::layerNode(const View& view, const EnvironmentValues& environment,
                                             const std::string& path) {
    // Goes through build, so a keyed layer still gets its key and can be reused when kept.
    return std::make_shared<Node>(build(view, environment, path));
}

std::shared_ptr<Node> TreeBuilder::buildAlert(const Alert& alert, const EnvironmentValues& environment,
                                              std::string path) {
    auto node = std::make_shared<Node>();
    std::optional<std::size_t> escapeButton;
    // The last cancel-role button answers Escape; failing that, a sole button does. Buttons OK and
    // Cancel give 1, OK alone gives 0, and OK and Delete give none.
    for (std::size_t index = 0; index < alert.buttons.size(); ++index)
        if (alert.buttons[index].role == AlertButton::Role::cancel) escapeButton = index;
    if (!escapeButton && alert.buttons.size() == 1) escapeButton = 0;
    node->path = std::move(path);
    // Unique in the page as its path is, and a valid identifier whatever keys the path holds.
    const std::string messageIdentifier =
        alert.message.empty() ? "" : fmt::format("tw-alert-message-{:x}", std::hash<std::string>{}(node->path));
    // An alert without a message gets an empty identifier, and no message node is built for it.
    node->content = kind::Alert{alert.title, environment.alertStyle != nullptr, escapeButton, messageIdentifier};
    node->environment = environment;
    AlertStyleConfiguration configuration{alert.title, alert.message, alert.buttons, messageIdentifier};
    // Every choice closes the alert before its own action runs.
    for (AlertButton& button : configuration.buttons)
        button.action = [dismiss = alert.dismiss, action = std::move(button.action)] {
            // Captures dismiss and the original action by value, so the wrapper still works after
            // the alert value is gone.
            dismiss();
            action();
        };
    // A custom style builds the whole body from the configuration, whose buttons already close the
    // alert, and the default message and buttons are skipped.
    if (environment.alertStyle) {
        node->children.push_back(
            build(environment.alertStyle->makeBody(configuration, environment), environment, node->path + ".body"));
        return node;
    }
    if (!alert.message.empty())
        node->children.push_back(
            build(Text(alert.message).identifier(messageIdentifier), environment, node->path + ".message"));
    // Default buttons get the paths '.0', '.1' and so on after the alert's path; the message, if
    // any, sits at '.message'.
    for (std::size_t index = 0; index < configuration.buttons.size(); ++index)
        node->children.push_back(build(Button(configuration.buttons[index].title, configuration.buttons[index].action),
                                       environment, node->path + "." + std::to_string(index)));
    return node;
}

void TreeBuilder::buildChildren(const std::vector<View>& views, Node& node) {
    for (std::size_t index = 0; index < views.size(); ++index) {
        const View& view = views[index];
        // A keyed child's index segment is left empty, so build turns it into 'parent.[key]'.
        // Empty children are dropped, so an index in node.children can differ from the one in
        // views while paths still follow views.
        Node child = build(view, node.environment, node.path + "." + (view.key() ? "" : std::to_string(index)));
        if (!child.is<kind::Empty>()) node.children.push_back(std::move(child));
    }
}

void TreeBuilder::buildBody(const View& body, Node& node) {
    // The body's node takes this node's place, so the composite leaves no node of its own.
    node = build(body, node.environment, node.path + ".body");
}

BuildContext TreeBuilder::contextFor(const Node& node, const std::type_info& viewType) {
    // Content that reads the clock is kept only while the clock stands still; a timeline says when it needs a render.
    const auto readClock = [this] {
        clockRead_ = true;
        readsClock_.now = true;
        return now_;
    };
    // A watcher makes the scope due only when its predicate reports a change; it still counts as a
    // clock read for kept builds.
    const auto watchClock = [this](std::function<bool(Clock::TimePoint)> changedAt) {
        clockRead_ = true;
        readsClock_.changedAt.push_back(std::move(changedAt));
        return now_;
    };
    // State is keyed by the node's path plus the view's type name, so two view types at the same
    // path keep separate state.
    return BuildContext{node.environment, readClock, watchClock, states_, node.path + "<" + viewType.name() + ">"};
}

void TreeBuilder::requestRenderAt(Clock::TimePoint date) {
    // Keeps the earliest date, both for the view being built and for the whole render: requests
    // for 5 s and then 3 s leave 3 s.
    if (!readsClock_.nextRenderDate || date < *readsClock_.nextRenderDate) readsClock_.nextRenderDate = date;
    if (!hooks_.nextTimelineDate || date < *hooks_.nextTimelineDate) hooks_.nextTimelineDate = date;
}

std::unordered_map<std::string_view, Node*> keptNodes(Node& root) {
    // Indexes every kept node, including those inside attachments, by its kept path. The keys view
    // strings held by each node's KeptBuild, so the map stays valid only while those nodes hold
    // them. For a repeated path, the first node visited keeps the entry.
    std::unordered_map<std::string_view, Node*> nodes;
    const auto visit = [&](auto& self, Node& node) -> void {
        if (node.kept) nodes.emplace(node.kept->path, &node);
        for (auto& child : node.children) self(self, child);
        for (auto& attachment : node.attachments) self(self, *attachment.node);
    };
    visit(visit, root);
    return nodes;
}

}  // namespace tidewell::platform::ui
