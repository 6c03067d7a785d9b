#include "platform/ui/TreeBuilder.h"

#include "platform/foundation/Overloaded.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

#include <utility>

namespace tidewell::platform::ui {

void applyEnvironment(const Modifier& modifier, EnvironmentValues& environment) {
    std::visit(Overloaded{
                   [&](const SetFont& value) { environment.font = value.font; },
                   [&](const ForegroundColor& value) { environment.foregroundColor = value.color; },
                   [&](const Tint& value) { environment.tint = value.color; },
                   [&](const Tracking& value) { environment.tracking = value.value; },
                   [&](const LineLimit& value) { environment.lineLimit = value.lines; },
                   [&](const MinimumScaleFactor& value) { environment.minimumScaleFactor = value.value; },
                   [&](const MonospacedDigit&) { environment.monospacedDigit = true; },
                   [&](const MultilineTextAlignment& value) { environment.multilineTextAlignment = value.alignment; },
                   [&](const Disabled& value) { environment.isEnabled = environment.isEnabled && !value.isDisabled; },
                   [&](const EnvironmentOverride& value) { value.apply(environment); },
                   [](const auto&) {},
               },
               modifier);
}

Node TreeBuilder::build(const View& view, const EnvironmentValues& environment, std::string path) {
    const auto& modifiers = view.modifiers();
    // A keyed view is another view when its key changes, wherever it stands.
    if (view.key()) path += "[" + *view.key() + "]";

    // Modifiers further out are applied first, so the one closest to the content wins.
    EnvironmentValues contentEnvironment = environment;
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier)
        applyEnvironment(*modifier, contentEnvironment);

    Node node;
    node.kind = NodeKind::empty;
    node.path = path;
    node.environment = contentEnvironment;
    if (const auto* content = view.content()) content->build(*this, node);

    // Layers and presentations see the environment as it is where they are attached.
    std::vector<Modifier> built(modifiers);
    EnvironmentValues layerEnvironment = environment;
    for (std::size_t index = built.size(); index-- > 0;) {
        attach(built[index], layerEnvironment, path + "#" + std::to_string(index));
        applyEnvironment(built[index], layerEnvironment);
    }
    node.modifiers.insert(node.modifiers.end(), std::make_move_iterator(built.begin()),
                          std::make_move_iterator(built.end()));
    return node;
}

void TreeBuilder::attach(Modifier& modifier, const EnvironmentValues& environment, const std::string& key) {
    std::visit(Overloaded{
                   [&](Background& layer) {
                       if (layer.view) layer.node = std::make_shared<Node>(build(*layer.view, environment, key));
                   },
                   [&](Overlay& layer) {
                       if (layer.view) layer.node = std::make_shared<Node>(build(*layer.view, environment, key));
                   },
                   [&](const OnAppear& hook) { hooks_.appear.emplace(key, hook.action); },
                   [&](const OnDisappear& hook) { hooks_.disappear.emplace(key, hook.action); },
                   [&](const OnChange& hook) { hooks_.changes.emplace(key, hook); },
                   [&](const Task& task) { hooks_.tasks.emplace(key, task); },
                   [&](Sheet& sheet) {
                       if (!sheet.isPresented()) return;
                       EnvironmentValues sheetEnvironment = environment;
                       sheetEnvironment.dismiss = sheet.dismiss;
                       sheet.node = std::make_shared<Node>(
                           build(sheet.content(), sheetEnvironment, key + ".sheet" + sheet.itemKey()));
                   },
                   [&](Alert& alert) {
                       if (alert.isPresented()) alert.node = buildAlert(alert, environment, key + ".alert");
                   },
                   [](const auto&) {},
               },
               modifier);
}

std::shared_ptr<Node> TreeBuilder::buildAlert(const Alert& alert, const EnvironmentValues& environment,
                                              std::string path) {
    auto node = std::make_shared<Node>();
    node->kind = NodeKind::alert;
    node->path = std::move(path);
    node->text = alert.title;
    node->environment = environment;
    if (!alert.message.empty())
        node->children.push_back(build(Text(alert.message), environment, node->path + ".message"));
    for (std::size_t index = 0; index < alert.buttons.size(); ++index) {
        // Every choice closes the alert before its own action runs.
        const View button =
            Button(alert.buttons[index].title, [dismiss = alert.dismiss, action = alert.buttons[index].action] {
                dismiss();
                action();
            });
        node->children.push_back(build(button, environment, node->path + "." + std::to_string(index)));
    }
    return node;
}

void TreeBuilder::buildChildren(const std::vector<View>& views, Node& node) {
    for (std::size_t index = 0; index < views.size(); ++index) {
        const View& view = views[index];
        Node child = build(view, node.environment, node.path + "." + (view.key() ? "" : std::to_string(index)));
        if (child.kind != NodeKind::empty) node.children.push_back(std::move(child));
    }
}

void TreeBuilder::buildBody(const View& body, Node& node) {
    node = build(body, node.environment, node.path + ".body");
}

BuildContext TreeBuilder::contextFor(const Node& node, const std::type_info& viewType) {
    return BuildContext{node.environment, now_, states_, node.path + "<" + viewType.name() + ">"};
}

void TreeBuilder::requestRenderAt(Clock::TimePoint date) {
    if (!hooks_.nextTimelineDate || date < *hooks_.nextTimelineDate) hooks_.nextTimelineDate = date;
}

}  // namespace tidewell::platform::ui
