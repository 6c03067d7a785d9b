#pragma once

#include "platform/ui/Node.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tidewell::platform::ui {

// Where each repeating animation of a host's tree cycles from. A repeating
// animation starts when the value it watches changes; from then on it plays
// between the node as it was shown before that change and the node as it is,
// until the value changes again or the node leaves the tree.
class RepeatingAnimations final {
public:
    // Sets `repeatsFrom` on every node of `current` whose repeating animation
    // has started, given the tree shown before it (if any).
    // Also sets `animationsSettled` on every node whose other animations watch
    // the values they watched in the tree shown before.
    void update(const Node* previous, Node& current);
    // The same for the subtree at `path` alone, built again in place of `previous`.
    void updateWithin(const Node& previous, Node& current, std::string_view path);

private:
    struct Start {
        std::string value;
        std::shared_ptr<const Node> from;
    };
    void visit(const Node* previous, Node& node, std::map<std::string, Start>& kept,
               std::map<std::string, std::string>& eased);

    std::map<std::string, Start> starts_;
    // The values each node's easing animations watched when it was last shown.
    std::map<std::string, std::string> eased_;
};

}  // namespace tidewell::platform::ui
