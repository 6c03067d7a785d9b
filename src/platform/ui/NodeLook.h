#pragma once

#include "platform/ui/Node.h"

#include <memory>
#include <vector>

namespace tidewell::platform::ui {

struct KeptPage;

// The kept views a node holds, taken before a render for the clock builds the
// node again and takes them over: with it, the node it becomes can be told to
// draw as it did without writing either.
class NodeLook final {
public:
    explicit NodeLook(const Node& node);

    // Whether `rebuilt` draws as `shown` did, where `shown` is the node this
    // look was taken of, its kept views since moved into `rebuilt`. Where it
    // cannot tell (a control bound to a value, an animation's first look, a
    // kept view's page dropped meanwhile) the answer is no.
    bool drawsAs(const Node& shown, const Node& rebuilt) const;

private:
    struct Kept {
        const KeptBuild* build = nullptr;
        const KeptPage* page = nullptr;
    };
    // Each node in order, its children then its attachments, without entering kept views.
    std::vector<Kept> kept_;
};

}  // namespace tidewell::platform::ui
