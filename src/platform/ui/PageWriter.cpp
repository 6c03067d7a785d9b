#include "platform/ui/PageWriter.h"

#include "platform/foundation/Overloaded.h"
#include "platform/ui/RepeatingKeyframes.h"

#include <fmt/format.h>

#include <algorithm>

namespace tidewell::platform::ui {

namespace {

// The family a face falls back to while its file loads, or when it has none.
std::string_view genericFamily(FontDesign design) {
    switch (design) {
        case FontDesign::standard:
            return "sans-serif";
        case FontDesign::monospaced:
            return "monospace";
        case FontDesign::rounded:
            return "ui-rounded,sans-serif";
        case FontDesign::serif:
            return "serif";
    }
    return "sans-serif";
}

std::optional<Animation> animationAround(const Node& node) {
    for (const Node* around = node.parent; around; around = around->parent)
        if (const auto* animation = around->modifier<AnimationModifier>()) return animation->animation;
    return std::nullopt;
}

// Whether other nodes' elements are written inside the element.
bool holdsViews(const HtmlElement& element) {
    return std::ranges::any_of(element.body, [](const HtmlPart& part) {
        if (const auto* inner = std::get_if<std::unique_ptr<HtmlElement>>(&part)) return holdsViews(**inner);
        return !std::holds_alternative<std::string>(part);
    });
}

// Gives each element within the node's outermost one that holds other nodes'
// elements (its wrappers, and the content around its children) an address of
// its own after the node's path. A change to a wrapper alone, such as a
// panel's new height, can then be sent as that wrapper's start tag rather
// than as everything the node holds.
void addressInnerElements(HtmlElement& element, const std::string& path, int& count) {
    for (auto& part : element.body) {
        auto* inner = std::get_if<std::unique_ptr<HtmlElement>>(&part);
        if (!inner || !holdsViews(**inner)) continue;
        if (!(*inner)->hasAttribute("data-path"))
            (*inner)->attribute("data-path", path + "@" + std::to_string(++count));
        addressInnerElements(**inner, path, count);
    }
}

}  // namespace

// A kept node is written once for as long as it is kept, where it stands in the same kind of parent.
void PageWriter::view(const Node& node, ParentAxis parent) {
    const auto* source = imageURL_.target<ImageSource>();
    if (!node.kept || !source) return write(node, parent);
    const std::optional<Animation> around = animationAround(node);
    if (const auto& page = node.kept->page;
        page && page->parent == parent && page->imageSource == *source && page->around == around) {
        faces_.insert(page->faces.begin(), page->faces.end());
        images_.insert(page->images.begin(), page->images.end());
        if (repeating_ == 0) places_.insert(page->places.begin(), page->places.end());
        presented_ += page->presented;
        out_->append(page->html);
        return;
    }
    // The node's own faces and images are collected apart and then added to the
    // page's, never the page's to the node's: that would cost the whole page per kept node.
    auto outerFaces = std::exchange(faces_, {});
    auto outerImages = std::exchange(images_, {});
    auto outerPlaces = std::exchange(places_, {});
    const std::size_t presentedFrom = presented_.size();
    const std::size_t from = out_->size();
    write(node, parent);
    node.kept->page =
        std::make_shared<const KeptPage>(KeptPage{parent, *source, around, out_->substr(from), faces_, images_,
                                                  presented_.substr(presentedFrom), expansionOf(node), places_});
    outerFaces.merge(faces_);
    outerImages.merge(images_);
    outerPlaces.merge(places_);
    faces_ = std::move(outerFaces);
    images_ = std::move(outerImages);
    places_ = std::move(outerPlaces);
}

void PageWriter::view(const Node& node, const WrittenPlace& place) {
    const int outerTabLists = std::exchange(tabLists_, place.tabLists);
    view(node, place.parent);
    tabLists_ = outerTabLists;
}

std::string PageWriter::writtenApart(const Node& node, ParentAxis parent) {
    std::string html;
    std::string* const page = std::exchange(out_, &html);
    view(node, parent);
    out_ = page;
    return html;
}

// The element's start tag goes out before anything inside it is written, so
// every view is written once, in place.
void PageWriter::write(const HtmlElement& element) {
    element.writeStart(*out_);
    for (const auto& part : element.body)
        std::visit(Overloaded{
                       [&](const std::string& html) { out_->append(html); },
                       [&](const HtmlView& inside) { view(*inside.node, inside.parent); },
                       [&](const HtmlChildren& children) {
                           for (std::size_t index = children.from; index < children.node->children.size(); ++index)
                               view(children.node->children[index], children.parent);
                       },
                       [&](const std::unique_ptr<HtmlElement>& inner) { write(*inner); },
                   },
                   part);
    element.writeEnd(*out_);
}

void PageWriter::write(const Node& node, ParentAxis parent) {
    const std::size_t presentingFrom = presenting_.size();
    const std::size_t presentedFrom = presented_.size();
    const WrittenPlace place{parent, tabLists_};
    // A tab bar's children are written with its element, later than its content is made.
    const bool tabBar = isTabBar(node);
    tabLists_ += tabBar;
    HtmlElement element = content(node);
    tabLists_ -= tabBar;
    // A control's own element says what it is, not the frames around it; a toggle's is its switch.
    const bool ownElement = carriesOwnAccessibility(node);
    if (ownElement && !node.is<kind::Toggle>()) accessibility(element, node);
    Expansion expansion = contentExpansion(node);
    for (std::size_t index = 0; index < node.modifiers.size(); ++index)
        element = apply(index, std::move(element), node, expansion);
    if (!ownElement) accessibility(element, node);
    element.style += placementStyle(node, parent, expansion);
    element.attribute("data-path", node.path);
    int innerElements = 0;
    addressInnerElements(element, node.path, innerElements);
    const AnimationModifier* repeating = nullptr;
    if (node.repeatsFrom && !node.environment.reduceMotion)
        for (const auto* animation : node.modifiersOf<AnimationModifier>())
            if (!repeating && animation->animation.repeatsForever) repeating = animation;
    if (repeating) {
        // The earlier look is written apart, so nothing it presents reaches this page.
        std::string earlierHtml;
        PageWriter(imageURL_, earlierHtml).view(*node.repeatsFrom, parent);
        std::string html;
        std::string* const page = std::exchange(out_, &html);
        tabLists_ += tabBar;
        ++repeating_;
        write(element);
        --repeating_;
        tabLists_ -= tabBar;
        out_ = page;
        out_->append(repeatBetween(earlierHtml, html, repeating->animation));
    } else {
        tabLists_ += tabBar;
        write(element);
        tabLists_ -= tabBar;
    }
    // What the node presents goes after what its content presented, in the order of its modifiers.
    std::vector<Presentation> presentations(std::make_move_iterator(presenting_.begin() + presentingFrom),
                                            std::make_move_iterator(presenting_.end()));
    presenting_.resize(presentingFrom);
    for (auto& presentation : presentations) {
        if (presentation.node)
            present(*presentation.node, presentation.isSheet);
        else
            presented_ += presentation.written;
    }
    if (node.clockScope && !repeating && repeating_ == 0 && presented_.size() == presentedFrom)
        places_.insert_or_assign(node.path, place);
}

void PageWriter::identify(HtmlElement& element, const Node& node) {
    element.attribute("data-node", node.path);
    // The tint colours the control's marks where it has any; the accent, where set, its focus ring.
    if (node.environment.tint)
        element.style += "--tw-tint:" + cssColor(*node.environment.tint, node.environment.colorScheme) + ";";
    if (node.environment.accentColor)
        element.style += "--tw-accent:" + cssColor(*node.environment.accentColor, node.environment.colorScheme) + ";";
    if (!node.environment.isEnabled) element.attribute("aria-disabled", "true");
}

void PageWriter::textStyle(HtmlElement& element, const Node& node) {
    const EnvironmentValues& environment = node.environment;
    const Font font = environment.font.value_or(Font::system(13));
    if (font.isCustom()) {
        faces_.insert(font.faceName);
        element.style +=
            fmt::format("font-family:\"{}\",{};font-weight:normal;", font.faceName, genericFamily(font.design));
    } else {
        element.style +=
            fmt::format("font-family:{};font-weight:{};",
                        font.design == FontDesign::standard ? "system-ui,sans-serif" : genericFamily(font.design),
                        cssWeight(font.weight));
    }
    element.style +=
        fmt::format("font-size:{}px;color:{};", cssNumber(font.size),
                    cssColor(environment.foregroundColor.value_or(Color::primary()), environment.colorScheme));
    if (environment.tracking != 0) element.style += "letter-spacing:" + cssNumber(environment.tracking) + "px;";
    if (environment.monospacedDigit) element.style += "font-variant-numeric:tabular-nums;";
    static constexpr std::string_view alignments[] = {"left", "center", "right"};
    element.style += fmt::format("text-align:{};", alignments[static_cast<int>(environment.multilineTextAlignment)]);
}

}  // namespace tidewell::platform::ui
