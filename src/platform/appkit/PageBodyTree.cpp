#include "platform/appkit/PageBodyTree.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace tidewell::platform {

namespace {

constexpr std::string_view pathAttribute = " data-path=\"";

bool isVoid(std::string_view tag) {
    static constexpr std::array<std::string_view, 13> voidTags{"area",  "base", "br",   "col",    "embed", "hr", "img",
                                                               "input", "link", "meta", "source", "track", "wbr"};
    return std::ranges::find(voidTags, tag) != voidTags.end();
}

// A path as the page's DOM holds it; the writer escapes only these.
std::string unescaped(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, char>, 5> entities{
        {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        const auto entity = std::ranges::find_if(
            entities, [&](const auto& candidate) { return text.substr(index).starts_with(candidate.first); });
        if (text[index] == '&' && entity != entities.end()) {
            plain += entity->second;
            index += entity->first.size();
        } else {
            plain += text[index++];
        }
    }
    return plain;
}

}  // namespace

// The body is our own writer's: every attribute value is escaped, so a '<'
// always opens a tag and a '>' always closes one.
PageBodyTree::PageBodyTree(std::string html) : html_(std::move(html)) {
    elements_.push_back(Element{0, html_.size(), 0, 0, {}});
    // Open tags, each with the index of its element when it carries a path.
    std::vector<std::optional<std::size_t>> open;
    std::vector<std::size_t> withPath{0};
    std::map<std::string_view, int> uses;
    for (std::size_t at = html_.find('<'); at != std::string::npos; at = html_.find('<', at)) {
        const std::size_t close = html_.find('>', at);
        if (close == std::string::npos) break;
        const std::string_view tag(html_.data() + at, close + 1 - at);
        if (tag.starts_with("</")) {
            if (!open.empty()) {
                if (open.back()) {
                    elements_[*open.back()].end = close + 1;
                    withPath.pop_back();
                }
                open.pop_back();
            }
        } else if (!tag.starts_with("<!")) {
            const std::string_view name = tag.substr(1, tag.find_first_of(" />", 1) - 1);
            std::optional<std::size_t> element;
            if (const std::size_t attribute = tag.find(pathAttribute); attribute != std::string_view::npos) {
                const std::size_t pathBegin = at + attribute + pathAttribute.size();
                const std::size_t pathEnd = html_.find('"', pathBegin);
                element = elements_.size();
                elements_[withPath.back()].children.push_back(*element);
                elements_.push_back(Element{at, close + 1, pathBegin, pathEnd - pathBegin, {}});
                ++uses[path(elements_.back())];
            }
            if (!isVoid(name) && !tag.ends_with("/>")) {
                open.push_back(element);
                if (element) withPath.push_back(*element);
            }
        }
        at = close + 1;
    }
    for (const auto& [shown, count] : uses)
        if (count > 1) repeatedPaths_.emplace(shown);
}

std::string_view PageBodyTree::text(const Element& element) const {
    return std::string_view(html_).substr(element.begin, element.end - element.begin);
}

std::string_view PageBodyTree::path(const Element& element) const {
    return std::string_view(html_).substr(element.pathBegin, element.pathSize);
}

bool PageBodyTree::isUnique(const Element& element) const {
    return !repeatedPaths_.contains(path(element));
}

bool PageBodyTree::hasSameFrame(const Element& element, const PageBodyTree& before, const Element& old) const {
    if (element.children.size() != old.children.size()) return false;
    std::size_t from = element.begin;
    std::size_t oldFrom = old.begin;
    for (std::size_t index = 0; index < element.children.size(); ++index) {
        const Element& child = elements_[element.children[index]];
        const Element& oldChild = before.elements_[old.children[index]];
        if (path(child) != before.path(oldChild) || !isUnique(child) || !before.isUnique(oldChild)) return false;
        if (std::string_view(html_).substr(from, child.begin - from) !=
            std::string_view(before.html_).substr(oldFrom, oldChild.begin - oldFrom))
            return false;
        from = child.end;
        oldFrom = oldChild.end;
    }
    return std::string_view(html_).substr(from, element.end - from) ==
           std::string_view(before.html_).substr(oldFrom, old.end - oldFrom);
}

void PageBodyTree::collectChanges(const Element& element, const PageBodyTree& before, const Element& old,
                                  std::vector<PageSubtree>& changes) const {
    if (text(element) == before.text(old)) return;
    if (!hasSameFrame(element, before, old)) {
        changes.push_back(PageSubtree{unescaped(path(element)), std::string(text(element))});
        return;
    }
    for (std::size_t index = 0; index < element.children.size(); ++index)
        collectChanges(elements_[element.children[index]], before, before.elements_[old.children[index]], changes);
}

std::vector<PageSubtree> PageBodyTree::changesFrom(const PageBodyTree& before) const {
    std::vector<PageSubtree> changes;
    collectChanges(elements_.front(), before, before.elements_.front(), changes);
    return changes;
}

}  // namespace tidewell::platform
