#include "platform/ui/PrimitiveContent.h"

#include "platform/ui/TreeBuilder.h"

namespace tidewell::platform::ui {

void PrimitiveContent::build(TreeBuilder& builder, Node& node) const {
    std::string path = std::move(node.path);
    EnvironmentValues environment = std::move(node.environment);
    node = prototype_;
    node.path = std::move(path);
    node.environment = std::move(environment);
    builder.buildChildren(children_, node);
}

}  // namespace tidewell::platform::ui
