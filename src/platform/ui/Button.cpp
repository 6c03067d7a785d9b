/*
 * Turns a label and an action into a view whose content, when built, writes the action and the
 * pressed flag into the node and builds the button style's body as the node's one child. The style
 * comes from the node's environment, or the automatic style when none is set. The title
 * constructors wrap the title in a Text, or the title and image in a Label, and pass it to the
 * label constructor.
 */
#include "platform/ui/Button.h"

#include "platform/ui/ButtonStyle.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "platform/ui/TreeBuilder.h"

namespace tidewell::platform::ui {

namespace {

class ButtonContent final : public ViewContent {
public:
    ButtonContent(View label, std::function<void()> action) : label_(std::move(label)), action_(std::move(action)) {}

    void build(TreeBuilder& builder, Node& node) const override {
        const auto style = node.environment.buttonStyle ? node.environment.buttonStyle : automaticButtonStyle();
        // Read from the builder by the node's path, and given to both the node's content and the
        // style, so the drawn look and the node agree.
        const bool isPressed = builder.isPressed(node.path);
        node.content = kind::Button{action_, isPressed};
        // The style's body sees no button style of its own, so a button in a
        // label is drawn by the platform again.
        EnvironmentValues bodyEnvironment = node.environment;
        bodyEnvironment.buttonStyle = nullptr;
        // makeBody sees the button's own environment, but its body is built in the cleared one,
        // under the button's path plus ".style".
        node.children.push_back(builder.build(style->makeBody({label_, isPressed}, node.environment), bodyEnvironment,
                                              node.path + ".style"));
    }

private:
    View label_;
    std::function<void()> action_;
};

}  // namespace

Button::Button(View label, std::function<void()> action)
    : View(std::make_shared<ButtonContent>(std::move(label), std::move(action))) {}

Button::Button(std::string title, std::function<void()> action) : Button(Text(std::move(title)), std::move(action)) {}

Button::Button(std::string title, std::string systemImage, std::function<void()> action)
    : Button(Label(std::move(title), std::move(systemImage)), std::move(action)) {}

}  // namespace tidewell::platform::ui
