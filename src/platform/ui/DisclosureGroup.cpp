/*
 * Builds a disclosure group into a node holding its expansion binding, with the label as first
 * child and, second, either the content or an empty view when collapsed. The renderer reads the
 * binding to mark the group open.
 */
#include "platform/ui/DisclosureGroup.h"

#include "platform/ui/Node.h"
#include "platform/ui/TreeBuilder.h"

namespace tidewell::platform::ui {

namespace {

class DisclosureGroupContent final : public ViewContent {
public:
    DisclosureGroupContent(View label, Binding<bool> isExpanded, View content)
        : label_(std::move(label)),
          isExpanded_(std::move(isExpanded)),
          content_(std::move(content)) {}

    void build(TreeBuilder& builder, Node& node) const override {
        node.content = kind::DisclosureGroup{isExpanded_};
        // Collapsed, the content is not in the tree at all.
        builder.buildChildren({label_, isExpanded_.get() ? content_ : View()}, node);
    }

private:
    View label_;
    Binding<bool> isExpanded_;
    View content_;
};

}  // namespace

DisclosureGroup::DisclosureGroup(View label, Binding<bool> isExpanded, View content)
    : View(std::make_shared<DisclosureGroupContent>(std::move(label), std::move(isExpanded), std::move(content))) {}

}  // namespace tidewell::platform::ui
