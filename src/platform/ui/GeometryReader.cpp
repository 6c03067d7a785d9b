/*
 * Gives GeometryReader its content: when built, it reads the size the tree builder proposes,
 * records it on the node and builds the single child made from that size.
 */
#include "platform/ui/GeometryReader.h"

#include "platform/ui/Node.h"
#include "platform/ui/TreeBuilder.h"

namespace tidewell::platform::ui {

namespace {

class GeometryReaderContent final : public ViewContent {
public:
    explicit GeometryReaderContent(std::function<View(Size)> content) : content_(std::move(content)) {}

    // The closure runs on each build, so the child always reflects the size proposed at that
    // build.
    void build(TreeBuilder& builder, Node& node) const override {
        const Size size = builder.proposedSize();
        node.content = kind::GeometryReader{size};
        builder.buildChildren({content_(size)}, node);
    }

private:
    std::function<View(Size)> content_;
};

}  // namespace

GeometryReader::GeometryReader(std::function<View(Size)> content)
    : View(std::make_shared<GeometryReaderContent>(std::move(content))) {}

}  // namespace tidewell::platform::ui
