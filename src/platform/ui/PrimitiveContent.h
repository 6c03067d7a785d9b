#pragma once

#include "platform/ui/Node.h"
#include "platform/ui/View.h"

#include <vector>

namespace tidewell::platform::ui {

// The content of a built-in view: its kind's payload, and the child views
// built inside its node.
class PrimitiveContent final : public ViewContent {
public:
    explicit PrimitiveContent(NodeContent content, std::vector<View> children = {})
        : content_(std::move(content)),
          children_(std::move(children)) {}

    void build(TreeBuilder& builder, Node& node) const override;

    static View view(NodeContent content, std::vector<View> children = {}) {
        return View(std::make_shared<PrimitiveContent>(std::move(content), std::move(children)));
    }

private:
    NodeContent content_;
    std::vector<View> children_;
};

}  // namespace tidewell::platform::ui
