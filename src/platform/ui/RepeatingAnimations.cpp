#include "platform/ui/RepeatingAnimations.h"

namespace tidewell::platform::ui {

namespace {

const AnimationModifier* repeatingAnimation(const Node& node) {
    for (const auto* animation : node.modifiersOf<AnimationModifier>())
        if (animation->animation.repeatsForever) return animation;
    return nullptr;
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
    visit(previous, current, kept);
    starts_ = std::move(kept);
}

void RepeatingAnimations::updateWithin(const Node& previous, Node& current, std::string_view path) {
    std::map<std::string, Start> kept;
    visit(&previous, current, kept);
    std::erase_if(starts_, [&](const auto& entry) { return isWithinPath(entry.first, path); });
    starts_.merge(kept);
}

void RepeatingAnimations::visit(const Node* previous, Node& node, std::map<std::string, Start>& kept) {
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
    for (auto& child : node.children) visit(previous, child, kept);
    for (auto& attachment : node.attachments) visit(previous, *attachment.node, kept);
}

}  // namespace tidewell::platform::ui
