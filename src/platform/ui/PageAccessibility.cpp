#include "platform/ui/PageWriter.h"

#include "platform/foundation/LocalizedSearch.h"

#include <algorithm>
#include <string_view>

namespace tidewell::platform::ui {

namespace {

bool hasTrait(const Node& node, AccessibilityTrait wanted) {
    return std::ranges::any_of(node.modifiersOf<AccessibilityTraits>(), [&](const AccessibilityTraits* traits) {
        return std::ranges::find(traits->traits, wanted) != traits->traits.end();
    });
}

bool holdsControl(const Node& node) {
    return node.find([](const Node& candidate) { return candidate.isInteractive(); }) != nullptr;
}

}  // namespace

std::string PageWriter::shownWords(const Node& node) {
    std::string words;
    for (const Node* shown : node.findAll(
             [](const Node& candidate) { return candidate.is<kind::Text>() || candidate.is<kind::Label>(); })) {
        const std::string text =
            shown->is<kind::Text>() ? shown->as<kind::Text>()->text : shown->as<kind::Label>()->title;
        if (!text.empty()) words += (words.empty() ? "" : " ") + text;
    }
    return words;
}

namespace {

std::string wholeNumber(double value) {
    return std::to_string(static_cast<long>(std::clamp(value, 0.0, 100.0)));
}

}  // namespace

std::string PageWriter::headingText(const Node& node) {
    const Node* heading = node.find([](const Node& candidate) {
        return candidate.is<kind::Text>() && hasTrait(candidate, AccessibilityTrait::isHeader);
    });
    return heading ? heading->as<kind::Text>()->text : std::string();
}

bool PageWriter::isTabBar(const Node& node) {
    return hasTrait(node, AccessibilityTrait::isTabBar);
}

namespace {

// A button's tooltip, wherever among its modifiers it was given.
const Help* tooltipOf(const Node& node) {
    return node.is<kind::Button>() ? node.modifier<Help>() : nullptr;
}

}  // namespace

bool PageWriter::isNamedByItsButton(const Node& node) {
    for (const Node* above = node.parent; above; above = above->parent) {
        if (!above->is<kind::Button>()) continue;
        return !shownWords(*above).empty() || above->modifier<AccessibilityLabel>() || tooltipOf(*above);
    }
    return false;
}

bool PageWriter::carriesOwnAccessibility(const Node& node) {
    return node.is<kind::Button>() || node.is<kind::TextField>() || node.is<kind::Picker>() || node.is<kind::Toggle>();
}

void PageWriter::accessibility(HtmlElement& element, const Node& node) const {
    const auto role = [&](std::string_view name) { element.attribute("role", name); };
    const bool isButton = node.is<kind::Button>();
    std::string description;
    if (const auto* tooltip = tooltipOf(node)) {
        // The tooltip sits on the control itself, and names it where it says more than the words it shows
        // ("Add site" over "Add") or where it shows none.
        element.attribute("title", tooltip->text);
        const std::string shown = shownWords(node);
        if (!node.modifier<AccessibilityLabel>() &&
            (shown.empty() || localizedCaseInsensitiveContains(tooltip->text, shown)))
            element.attribute("aria-label", tooltip->text);
    }
    if (const auto* label = node.modifier<AccessibilityLabel>()) {
        // Speech input names a button by the words it shows: a label that leaves them out describes it instead.
        const std::string shown = isButton ? shownWords(node) : std::string();
        if (shown.empty() || localizedCaseInsensitiveContains(label->text, shown))
            element.attribute("aria-label", label->text);
        else
            description = label->text;
    }
    // A view hidden from outside stays hidden, whatever it says of itself within.
    const auto hiddenMarks = node.modifiersOf<AccessibilityHidden>();
    if (std::ranges::any_of(hiddenMarks, [](const AccessibilityHidden* hidden) { return hidden->hidden; })) {
        element.attribute("aria-hidden", "true");
        // What is not read is not reached with the keyboard either. A hidden
        // button itself still takes the pointer, as a click-away cover does.
        if (isButton)
            element.attribute("tabindex", "-1");
        else if (holdsControl(node))
            element.attribute("inert", "");
    }

    const auto* value = node.modifier<AccessibilityValue>();
    if (value && value->percent) {
        role("progressbar");
        element.attribute("aria-valuemin", "0");
        element.attribute("aria-valuemax", "100");
        element.attribute("aria-valuenow", wholeNumber(*value->percent));
        if (!value->text.empty()) element.attribute("aria-valuetext", value->text);
    } else if (value) {
        description += (description.empty() ? "" : ". ") + value->text;
    }
    if (const auto* shortcut = node.modifier<KeyboardShortcut>(); shortcut && carriesOwnAccessibility(node))
        element.attribute("aria-keyshortcuts", shortcut->ariaKeys());
    if (const auto* hint = node.modifier<AccessibilityHint>())
        description += (description.empty() ? "" : ". ") + hint->text;
    if (!description.empty()) element.attribute("aria-description", description);

    const bool isSelected = hasTrait(node, AccessibilityTrait::isSelected);
    if (isButton && tabLists_ > 0) {
        role("tab");
        element.attribute("aria-selected", isSelected ? "true" : "false");
        // One stop for the whole bar, on its chosen tab; arrow keys move between the tabs.
        if (!isSelected) element.attribute("tabindex", "-1");
    } else if (hasTrait(node, AccessibilityTrait::opensMenu)) {
        element.attribute("aria-haspopup", "menu");
        element.attribute("aria-expanded", isSelected ? "true" : "false");
    } else if (isButton && hasTrait(node, AccessibilityTrait::isMenuItem)) {
        role("menuitem");
    } else if (isButton && (isSelected || hasTrait(node, AccessibilityTrait::isToggle))) {
        element.attribute("aria-pressed", isSelected ? "true" : "false");
    }
    if (isTabBar(node)) role("tablist");
    if (hasTrait(node, AccessibilityTrait::isMenu)) role("menu");
    if (hasTrait(node, AccessibilityTrait::isHeader)) {
        role("heading");
        element.attribute("aria-level", "2");
    }
    if (hasTrait(node, AccessibilityTrait::isAlert)) role("alert");
    if (hasTrait(node, AccessibilityTrait::isStatus)) role("status");
    if (hasTrait(node, AccessibilityTrait::isModal)) {
        if (!element.hasAttribute("role")) role("dialog");
        element.attribute("aria-modal", "true");
    }
    if (hasTrait(node, AccessibilityTrait::isButton) && !isButton) {
        role("button");
        element.attribute("tabindex", "0");
    }
    if (const auto* combined = node.modifier<AccessibilityElement>(); combined && !element.hasAttribute("role"))
        // An image's children are not read: it keeps its own label and hides theirs.
        role(combined->children == AccessibilityChildBehavior::ignore ? "img" : "group");
    // A name or description needs a role that takes one: a leaf is read as an image, anything else as a group.
    const bool named = element.hasAttribute("aria-label") || element.hasAttribute("aria-description");
    if (named && !element.hasAttribute("role") && (element.tag == "div" || element.tag == "span"))
        role(node.children.empty() ? "img" : "group");
}

}  // namespace tidewell::platform::ui
