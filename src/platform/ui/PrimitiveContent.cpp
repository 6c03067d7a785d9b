/*
 * Building sets the node's content to the stored payload, then builds the stored children inside
 * that node.
 */
#include "platform/ui/PrimitiveContent.h"

#include "platform/ui/TreeBuilder.h"

namespace tidewell::platform::ui {

void PrimitiveContent::build(TreeBuilder& builder, Node& node) const {
    node.content = content_;
    builder.buildChildren(children_, node);
}

}  // namespace tidewell::platform::ui
