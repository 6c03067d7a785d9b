#pragma once

#include "platform/ui/Node.h"
#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace tidewell::platform::ui {

// The content of a built-in view: a node carrying the view's own payload, and
// the child views built inside it.
class PrimitiveContent final : public ViewContent {
public:
    explicit PrimitiveContent(Node prototype, std::vector<View> children = {})
        : prototype_(std::move(prototype)),
          children_(std::move(children)) {}

    void build(TreeBuilder& builder, Node& node) const override;

    static View view(Node prototype, std::vector<View> children = {}) {
        return View(std::make_shared<PrimitiveContent>(std::move(prototype), std::move(children)));
    }

    // A view whose node is of `kind`, with its payload filled in by `configure`.
    static View view(NodeKind kind, const std::function<void(Node&)>& configure = {}, std::vector<View> children = {}) {
        Node prototype;
        prototype.kind = kind;
        if (configure) configure(prototype);
        return view(std::move(prototype), std::move(children));
    }

private:
    Node prototype_;
    std::vector<View> children_;
};

}  // namespace tidewell::platform::ui
