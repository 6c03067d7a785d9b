#include "platform/ui/NodeLook.h"

#include "platform/foundation/Overloaded.h"
#include "platform/ui/PageWriter.h"

#include <concepts>

namespace tidewell::platform::ui {

namespace {

template <std::equality_comparable T>
bool drawsSame(const T& before, const T& after) {
    return before == after;
}

// What a control shows through a binding is read when it is written, so two
// nodes cannot tell whether the page holds the value it reads now.
template <class Bound>
requires(std::same_as<Bound, kind::Toggle> || std::same_as<Bound, kind::TextField> ||
         std::same_as<Bound, kind::DisclosureGroup>) bool drawsSame(const Bound&, const Bound&) {
    return false;
}

bool drawsSame(const kind::Button& before, const kind::Button& after) {
    return before.isPressed == after.isPressed;
}

bool drawsSame(const kind::Stepper&, const kind::Stepper&) {
    return true;
}

bool drawsSame(const kind::Picker& before, const kind::Picker& after) {
    return before.label == after.label && before.options == after.options &&
           before.selectedIndex == after.selectedIndex;
}

// A layer's view is drawn as an attachment, which is compared on its own.
template <class LayerKind>
requires std::derived_from<LayerKind, Layer>
bool drawsSame(const LayerKind& before, const LayerKind& after) {
    return before.material == after.material && before.alignment == after.alignment;
}

// What an override sets is in the environments of the nodes inside, which are compared.
bool drawsSame(const EnvironmentOverride& before, const EnvironmentOverride& after) {
    return before.key == after.key;
}

// Hooks draw nothing; the host runs them whether or not the page is written.
template <class Hook>
requires OneOf<Hook, OnAppear, OnDisappear, OnChange, Task>
bool drawsSame(const Hook&, const Hook&) {
    return true;
}

// A presented sheet is an attachment, compared on its own.
bool drawsSame(const Sheet&, const Sheet&) {
    return true;
}

bool drawsSame(const Alert& before, const Alert& after) {
    return before.title == after.title && before.message == after.message &&
           std::ranges::equal(before.buttons, after.buttons, [](const AlertButton& one, const AlertButton& other) {
               return one.title == other.title && one.role == other.role;
           });
}

template <class... Alternatives>
bool drawsSame(const std::variant<Alternatives...>& before, const std::variant<Alternatives...>& after) {
    return before.index() == after.index() &&
           std::visit(
               [&](const auto& shown) { return drawsSame(shown, std::get<std::decay_t<decltype(shown)>>(after)); },
               before);
}

bool drawsSame(const EnvironmentValues& before, const EnvironmentValues& after) {
    return before.font == after.font && before.foregroundColor == after.foregroundColor && before.tint == after.tint &&
           before.accentColor == after.accentColor && before.colorScheme == after.colorScheme &&
           before.isEnabled == after.isEnabled && before.reduceMotion == after.reduceMotion &&
           before.locale == after.locale && before.lineLimit == after.lineLimit &&
           before.minimumScaleFactor == after.minimumScaleFactor && before.truncationMode == after.truncationMode &&
           before.toggleStyle == after.toggleStyle && before.multilineTextAlignment == after.multilineTextAlignment &&
           before.tracking == after.tracking && before.monospacedDigit == after.monospacedDigit &&
           before.scenePhase == after.scenePhase && before.buttonStyle == after.buttonStyle &&
           before.alertStyle == after.alertStyle;
}

// A node's own fields, without what it holds.
bool drawsSame(const Node& before, const Node& after) {
    return before.path == after.path && drawsSame(before.content, after.content) &&
           std::ranges::equal(before.modifiers, after.modifiers,
                              [](const Modifier& one, const Modifier& other) { return drawsSame(one, other); }) &&
           drawsSame(before.environment, after.environment) && before.repeatsFrom == after.repeatsFrom &&
           before.animationsSettled == after.animationsSettled && before.children.size() == after.children.size() &&
           before.attachments.size() == after.attachments.size();
}

}  // namespace

NodeLook::NodeLook(const Node& node) {
    const auto visit = [&](auto& self, const Node& shown) -> void {
        kept_.push_back(Kept{shown.kept.get(), shown.kept ? shown.kept->page.get() : nullptr});
        if (shown.kept) return;
        for (const Node& child : shown.children) self(self, child);
        for (const Attachment& attachment : shown.attachments) self(self, *attachment.node);
    };
    visit(visit, node);
}

bool NodeLook::drawsAs(const Node& shown, const Node& rebuilt) const {
    std::size_t next = 0;
    const auto same = [&](auto& self, const Node& before, const Node& after) -> bool {
        if (next == kept_.size()) return false;
        const Kept kept = kept_[next++];
        // A kept view taken over is the same object, its page still the one last written.
        if (kept.build || after.kept) return kept.build == after.kept.get() && kept.page == after.kept->page.get();
        if (!drawsSame(before, after)) return false;
        for (std::size_t index = 0; index < before.children.size(); ++index)
            if (!self(self, before.children[index], after.children[index])) return false;
        for (std::size_t index = 0; index < before.attachments.size(); ++index)
            if (before.attachments[index].modifier != after.attachments[index].modifier ||
                !self(self, *before.attachments[index].node, *after.attachments[index].node))
                return false;
        return true;
    };
    return same(same, shown, rebuilt) && next == kept_.size();
}

}  // namespace tidewell::platform::ui
