#pragma once

#include "platform/ui/HtmlElement.h"
#include "platform/ui/ImageSources.h"
#include "platform/ui/LayoutRules.h"
#include "platform/ui/Node.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform::ui {

// Where a node's element was written within a body, which is all its writing
// takes from around it besides the node's own ancestors: so written again
// alone, it is what the whole body would hold there.
struct WrittenPlace {
    ParentAxis parent = ParentAxis::column;
    // How many tab bars it lies in.
    int tabLists = 0;

    bool operator==(const WrittenPlace&) const = default;
};

// A kept node's subtree as a page writer wrote it, with what else writing it
// depended on; it stands for the node while the node is kept.
struct KeptPage {
    ParentAxis parent = ParentAxis::column;
    ImageSource imageSource = nullptr;
    // The animation around the node, which times the entrances inside.
    std::optional<Animation> around;
    std::string html;
    std::set<std::string> faces;
    std::set<std::filesystem::path> images;
    std::string presented;
    // What the node takes, which its parents ask for on every page while it is kept.
    Expansion expansion;
    std::map<std::string, WrittenPlace> places;
};

// Writes the elements of one page body: each node's content by its kind, then
// its modifiers from the content outwards, then its place in its parent. It
// collects the font faces and image files the body uses and the sheets and
// alerts presented over it.
class PageWriter final {
public:
    // Writes into `out`, after what it already holds.
    PageWriter(ImageURL imageURL, std::string& out) : imageURL_(std::move(imageURL)), out_(&out) {}

    // Writes the node's outermost element, which carries the node's path in "data-path".
    void view(const Node& node, ParentAxis parent);
    // The same for a node written before at `place`.
    void view(const Node& node, const WrittenPlace& place);

    const std::set<std::string>& faces() const { return faces_; }
    const std::set<std::filesystem::path>& images() const { return images_; }
    const std::string& presentations() const { return presented_; }
    // Where the nodes of views that read the clock stand, by their paths: those
    // written as they are in the body and presenting nothing, so that a render
    // for the clock alone can write them again by themselves.
    const std::map<std::string, WrittenPlace>& places() const { return places_; }

private:
    // A sheet or alert a node presents, or what the view of one of its layers
    // presents; either goes on the page after what the node's content presents.
    struct Presentation {
        const Node* node = nullptr;
        bool isSheet = false;
        std::string written;
    };

    void write(const Node& node, ParentAxis parent);
    void write(const HtmlElement& element);
    // The node's view in a string of its own rather than the page's.
    std::string writtenApart(const Node& node, ParentAxis parent);
    // The content of a node, drawn by the function of its kind.
    HtmlElement content(const Node& node);
    HtmlElement render(const Node& node, const kind::Empty& kind);
    HtmlElement render(const Node& node, const kind::VStack& kind);
    HtmlElement render(const Node& node, const kind::LazyVStack& kind);
    HtmlElement render(const Node& node, const kind::HStack& kind);
    HtmlElement render(const Node& node, const kind::ZStack& kind);
    HtmlElement render(const Node& node, const kind::FlowStack& kind);
    HtmlElement render(const Node& node, const kind::Spacer& kind);
    HtmlElement render(const Node& node, const kind::Divider& kind);
    HtmlElement render(const Node& node, const kind::Text& kind);
    HtmlElement render(const Node& node, const kind::Label& kind);
    HtmlElement render(const Node& node, const kind::Image& kind);
    HtmlElement render(const Node& node, const kind::ShapeView& kind);
    HtmlElement render(const Node& node, const kind::Canvas& kind);
    HtmlElement render(const Node& node, const kind::GeometryReader& kind);
    HtmlElement render(const Node& node, const kind::Button& kind);
    HtmlElement render(const Node& node, const kind::Toggle& kind);
    HtmlElement render(const Node& node, const kind::TextField& kind);
    HtmlElement render(const Node& node, const kind::Stepper& kind);
    HtmlElement render(const Node& node, const kind::Picker& kind);
    HtmlElement render(const Node& node, const kind::ScrollView& kind);
    HtmlElement render(const Node& node, const kind::Grid& kind);
    HtmlElement render(const Node& node, const kind::GridRow& kind);
    HtmlElement render(const Node& node, const kind::LazyVGrid& kind);
    HtmlElement render(const Node& node, const kind::Form& kind);
    HtmlElement render(const Node& node, const kind::Section& kind);
    HtmlElement render(const Node& node, const kind::DisclosureGroup& kind);
    HtmlElement render(const Node& node, const kind::ProgressView& kind);
    HtmlElement render(const Node& node, const kind::Alert& kind);

    // What assistive technology reads of the node: its role, name, value and
    // states, from its accessibility modifiers.
    void accessibility(HtmlElement& element, const Node& node) const;
    static bool isTabBar(const Node& node);
    static std::string headingText(const Node& node);
    // Whether the node's own element, rather than its outermost one, is what a person acts on.
    static bool carriesOwnAccessibility(const Node& node);
    // Whether the node lies in a button named otherwise (by its words, its label or its tooltip): a symbol or
    // a spinner there is not read.
    static bool isNamedByItsButton(const Node& node);
    // The words a view shows, in order.
    static std::string shownWords(const Node& node);

    // Modifiers.
    HtmlElement apply(std::size_t index, HtmlElement element, const Node& node, Expansion& expansion);
    // Puts the element, of `expansion`, in a wrapper of its own that takes no
    // more than `outside` allows (what the view takes once wrapped).
    HtmlElement wrap(HtmlElement inner, const Expansion& expansion, const Expansion& outside);
    HtmlElement wrap(HtmlElement inner, const Expansion& expansion) {
        return wrap(std::move(inner), expansion, expansion);
    }
    HtmlElement transformed(HtmlElement element, const Expansion& expansion, const std::string& transform);
    HtmlElement layer(const Layer& layer, const Node* drawn, HtmlElement element, const Expansion& expansion,
                      ColorScheme scheme, bool behind);
    void present(const Node& presented, bool isSheet);
    // A stack's element: its children laid along `axis` with the stack's spacing and alignment.
    HtmlElement stack(const Node& node, std::string_view className, ParentAxis axis, std::string style);
    void textStyle(HtmlElement& element, const Node& node);
    // Marks an interactive element with its node's stable id.
    static void identify(HtmlElement& element, const Node& node);

    ImageURL imageURL_;
    std::string* out_;
    // The presentations of the nodes being written, innermost last.
    std::vector<Presentation> presenting_;
    std::set<std::string> faces_;
    std::set<std::filesystem::path> images_;
    std::string presented_;
    std::map<std::string, WrittenPlace> places_;
    // How many tab bars the node being written lies in.
    int tabLists_ = 0;
    // How many repeating animations the node being written lies in, which
    // rework what is written inside them.
    int repeating_ = 0;
};

}  // namespace tidewell::platform::ui
