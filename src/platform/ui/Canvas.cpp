/*
 * Builds a canvas view by running its drawing function at build time with the size the builder
 * proposes, then storing that size and the drawn paths, in drawing order, in the node.
 */
#include "platform/ui/Canvas.h"

#include "platform/ui/Node.h"
#include "platform/ui/TreeBuilder.h"

namespace tidewell::platform::ui {

namespace {

class CanvasContent final : public ViewContent {
public:
    explicit CanvasContent(std::function<void(CanvasContext&, Size)> draw) : draw_(std::move(draw)) {}

    void build(TreeBuilder& builder, Node& node) const override {
        const Size size = builder.proposedSize();
        // A new context each build, so no paths carry over from an earlier build.
        CanvasContext context;
        draw_(context, size);
        node.content = kind::Canvas{size, context.take()};
    }

private:
    std::function<void(CanvasContext&, Size)> draw_;
};

}  // namespace

Canvas::Canvas(std::function<void(CanvasContext&, Size)> draw)
    : View(std::make_shared<CanvasContent>(std::move(draw))) {}

}  // namespace tidewell::platform::ui
