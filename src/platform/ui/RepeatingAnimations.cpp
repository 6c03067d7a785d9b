#include "platform/ui/RepeatingAnimations.h"

namespace tidewell::platform::ui {

namespace {

const AnimationModifier* repeatingAnimation(const Node& node) {
    for (const auto* animation : node.modifiersOf<AnimationModifier>())
        if (animation->animation.repeatsForever) return animation;
    return nullptr;
}

// The values that the node's easing (not repeating) animations watch, in order; empty when it has none.
std::string easedValues(const Node& node) {
    std::string values;
    for (const auto* animation : node.modifiersOf<AnimationModifier>())
        if (!animation->animation.repeatsForever) values += animation->value + '\n';
    return values;
}

// A copy that stands on its own: its own attachments, no start of an earlier
// repeat, so snapshots never chain, and none of the page its kept views wrote for the look they have now.
std::shared_ptr<Node> snapshot(const Node& node) {
    auto copy = std::make_shared<Node>(node);
    const auto detach = [](auto& self, Node& copied) -> void {
        copied.repeatsFrom = nullptr;
        copied.kept = nullptr;
        for (auto& attachment : copied.attachments) attachment.node = std::make_shared<Node>(*attachment.node);
        for (auto& attachment : copied.attachments) self(self, *attachment.node);
        for (auto& child : copied.children) self(self, child);
    };
    detach(detach, *copy);
    copy->parent = nullptr;
    copy->linkParents();
    return copy;
}

}  // namespace

void RepeatingAnimations::update(const Node* previous, Node& current) {
    std::map<std::string, Start> kept;
    std::map<std::string, std::string> eased;
    visit(previous, current, kept, eased);
    starts_ = std::move(kept);
    eased_ = std::move(eased);
}

void RepeatingAnimations::updateWithin(const Node& previous, Node& current, std::string_view path) {
    std::map<std::string, Start> kept;
    std::map<std::string, std::string> eased;
    visit(&previous, current, kept, eased);
    const auto within = [&](const auto& entry) { return isWithinPath(entry.first, path); };
    std::erase_if(starts_, within);
    std::erase_if(eased_, within);
    starts_.merge(kept);
    eased_.merge(eased);
}

void RepeatingAnimations::visit(const Node* previous, Node& node, std::map<std::string, Start>& kept,
                                std::map<std::string, std::string>& eased) {
    if (const std::string watched = easedValues(node); !watched.empty()) {
        const auto known = eased_.find(node.path);
        const bool settled = known != eased_.end() && known->second == watched;
        // A kept view's page was written with the easing as it was then.
        if (settled != node.animationsSettled)
            for (const Node* around = &node; around; around = around->parent)
                if (around->kept) around->kept->page = nullptr;
        node.animationsSettled = settled;
        eased.emplace(node.path, watched);
    }
    if (const auto* animation = repeatingAnimation(node)) {
        Start start{animation->value, nullptr};
        if (const auto known = starts_.find(node.path); known != starts_.end()) {
            if (known->second.value == animation->value) {
                start.from = known->second.from;
            } else if (previous) {
                const Node* shown = previous->find([&](const Node& candidate) { return candidate.path == node.path; });
                if (shown) start.from = snapshot(*shown);
            }
        }
        node.repeatsFrom = start.from;
        kept.emplace(node.path, std::move(start));
    }
    for (auto& child : node.children) visit(previous, child, kept, eased);
    for (auto& attachment : node.attachments) visit(previous, *attachment.node, kept, eased);
}

}  // namespace tidewell::platform::ui
