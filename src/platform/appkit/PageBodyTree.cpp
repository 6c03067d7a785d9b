/*
 * Keeps a rendered page body together with an index of every element that carries a "data-path"
 * attribute, so two renders can be compared and one can be patched piece by piece. The constructor
 * scans the html once and records each pathed element's extent, its path and the end of its
 * subtree. changesFrom walks the old and new trees side by side and yields the PageSubtree values
 * that turn one into the other. replacing applies such subtrees to a copy by splicing both the
 * text and the index in place. It never re-parses the whole body.
 */
#include "platform/appkit/PageBodyTree.h"

#include "platform/ui/HtmlElement.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace tidewell::platform {

namespace {

// The leading space means the attribute only counts when a space comes before it. The trailing
// quote puts the path's first character right after the match.
constexpr std::string_view pathAttribute = " data-path=\"";

// A void tag never gets a closing tag, so it must not go on the open stack; a closing tag would
// otherwise pop the wrong element.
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
    // Each '&' that starts one of the five entities becomes its character, and all other text is
    // copied as it is. The scan resumes after a decoded entity, so "a&amp;lt;b" becomes "a&lt;b"
    // and not "a<b".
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
    // The body is element 0, with an empty path at offset 0. Its `after` is only known once the
    // scan is done.
    elements_.push_back(Element{0, html_.size(), 0, 0, 0});
    // Open tags, each with the index of its element when it carries a path.
    std::vector<std::optional<std::size_t>> open;
    std::map<std::string_view, int> uses;
    // Each step resumes after the tag's '>', so text between tags is skipped unread.
    for (std::size_t at = html_.find('<'); at != std::string::npos; at = html_.find('<', at)) {
        const std::size_t close = html_.find('>', at);
        // A '<' with no '>' after it ends the scan. Elements still open keep the provisional
        // extent from their start tag.
        if (close == std::string::npos) break;
        const std::string_view tag(html_.data() + at, close + 1 - at);
        // A closing tag closes the innermost open tag whatever its name. Every element pushed
        // since that tag opened lies inside it, which gives `after`.
        if (tag.starts_with("</")) {
            if (!open.empty()) {
                if (open.back()) {
                    elements_[*open.back()].end = close + 1;
                    elements_[*open.back()].after = elements_.size();
                }
                open.pop_back();
            }
        } else if (!tag.starts_with("<!")) {
            // The name ends at the first space, '/' or '>', so "<br/>" gives "br".
            const std::string_view name = tag.substr(1, tag.find_first_of(" />", 1) - 1);
            std::optional<std::size_t> element;
            if (const std::size_t attribute = tag.find(pathAttribute); attribute != std::string_view::npos) {
                // The path runs to the next quote, which works because attribute values are
                // escaped. `end` and `after` start as if the element had no content, which is
                // final for a void or self-closed element.
                const std::size_t pathBegin = at + attribute + pathAttribute.size();
                const std::size_t pathEnd = html_.find('"', pathBegin);
                element = elements_.size();
                elements_.push_back(Element{at, close + 1, pathBegin, pathEnd - pathBegin, *element + 1});
                ++uses[path(elements_.back())];
            }
            // Elements without a path push an empty entry, so every closing tag still pops its own
            // start tag.
            if (!isVoid(name) && !tag.ends_with("/>")) open.push_back(element);
        }
        at = close + 1;
    }
    elements_.front().after = elements_.size();
    // Paths are counted as written, still escaped. Any path seen more than once is kept as
    // repeated.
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

// The first '>' after `begin` ends the start tag, since no attribute value holds an unescaped '>'.
std::size_t PageBodyTree::startTagEnd(const Element& element) const {
    return html_.find('>', element.begin) + 1;
}

// Walks both elements' pathed children in step, each jump going from one child to that child's
// `after`. The text between children has to match, starting at the element's `begin` or just after
// its start tag. So `<div>` with children a and b matches only a `<div>` with children a and b,
// and identical text around them.
bool PageBodyTree::hasSameFrame(std::size_t element, const PageBodyTree& before, std::size_t old,
                                bool withStartTag) const {
    const Element& shown = elements_[element];
    const Element& oldShown = before.elements_[old];
    std::size_t from = withStartTag ? shown.begin : startTagEnd(shown);
    std::size_t oldFrom = withStartTag ? oldShown.begin : before.startTagEnd(oldShown);
    std::size_t index = element + 1;
    std::size_t oldIndex = old + 1;
    for (; index < shown.after && oldIndex < oldShown.after;
         index = elements_[index].after, oldIndex = before.elements_[oldIndex].after) {
        const Element& child = elements_[index];
        const Element& oldChild = before.elements_[oldIndex];
        // A repeated path makes the frame differ, so its parent is sent whole. The step-by-step
        // pairing of children could not tell the two copies apart.
        if (path(child) != before.path(oldChild) || !isUnique(child) || !before.isUnique(oldChild)) return false;
        if (std::string_view(html_).substr(from, child.begin - from) !=
            std::string_view(before.html_).substr(oldFrom, oldChild.begin - oldFrom))
            return false;
        from = child.end;
        oldFrom = oldChild.end;
    }
    // One side still has children left, so the two elements hold different numbers of them.
    if (index < shown.after || oldIndex < oldShown.after) return false;
    return std::string_view(html_).substr(from, shown.end - from) ==
           std::string_view(before.html_).substr(oldFrom, oldShown.end - oldFrom);
}

void PageBodyTree::collectChanges(std::size_t element, const PageBodyTree& before, std::size_t old,
                                  std::vector<PageSubtree>& changes) const {
    const Element& shown = elements_[element];
    const Element& oldShown = before.elements_[old];
    // Equal text means nothing changed at any depth below this element.
    if (text(shown) == before.text(oldShown)) return;
    if (!hasSameFrame(element, before, old)) {
        if (!hasOwnStartTagOnlyChanged(element, before, old)) {
            // The page compares against the path as its DOM holds it, so the path is unescaped.
            // The body's empty path means the whole body is sent.
            changes.push_back(PageSubtree{unescaped(path(shown)), std::string(text(shown))});
            return;
        }
        // A panel that changes size changes its own frame's attributes: what it holds goes only where it changed.
        const std::string_view tag(html_.data() + shown.begin, startTagEnd(shown) - shown.begin);
        changes.push_back(PageSubtree{unescaped(path(shown)), std::string(tag), true});
    }
    // Both frame checks ensure the same number of children, with the same paths, so this walk
    // pairs each child with its old counterpart.
    for (std::size_t index = element + 1, oldIndex = old + 1; index < shown.after;
         index = elements_[index].after, oldIndex = before.elements_[oldIndex].after)
        collectChanges(index, before, oldIndex, changes);
}

bool PageBodyTree::hasOwnStartTagOnlyChanged(std::size_t element, const PageBodyTree& before, std::size_t old) const {
    // The body itself has no start tag, and an element without an end tag is its start tag.
    if (element == 0 || old == 0) return false;
    const Element& shown = elements_[element];
    const Element& oldShown = before.elements_[old];
    const std::size_t tagEnd = startTagEnd(shown);
    const std::size_t oldTagEnd = before.startTagEnd(oldShown);
    // For a void or self-closed element the start tag is the whole element, so there is no content
    // to keep apart from it.
    if (tagEnd == shown.end || oldTagEnd == oldShown.end) return false;
    // The name keeps its '<', e.g. "<div", which is enough to compare the two.
    const auto name = [](std::string_view tag) { return tag.substr(0, tag.find_first_of(" />", 1)); };
    return name(std::string_view(html_).substr(shown.begin, tagEnd - shown.begin)) ==
               name(std::string_view(before.html_).substr(oldShown.begin, oldTagEnd - oldShown.begin)) &&
           hasSameFrame(element, before, old, false);
}

std::vector<PageSubtree> PageBodyTree::changesFrom(const PageBodyTree& before) const {
    std::vector<PageSubtree> changes;
    // Both walks start at the body, element 0 of each tree.
    collectChanges(0, before, 0, changes);
    return changes;
}

std::optional<PageBodyReplacement> PageBodyTree::replacing(std::vector<PageSubtree> subtrees) const {
    // The copy goes through the private default constructor. A failure drops the copy, and this
    // tree is never changed.
    PageBodyReplacement replaced{PageBodyTree{}, {}};
    replaced.body.html_ = html_;
    replaced.body.elements_ = elements_;
    replaced.body.repeatedPaths_ = repeatedPaths_;
    // Subtrees apply in order, so each path is looked up in the body as the earlier ones left it.
    // One failure discards them all.
    for (auto& subtree : subtrees) {
        bool changed = false;
        if (!replaced.body.replace(subtree, changed)) return std::nullopt;
        if (changed) replaced.changes.push_back(std::move(subtree));
    }
    return replaced;
}

bool PageBodyTree::replace(const PageSubtree& subtree, bool& changed) {
    if (subtree.startTagOnly) return false;
    // Stored paths are still escaped, so the given path is escaped before it is compared.
    const std::string shownPath = ui::escapeHtml(subtree.path);
    if (repeatedPaths_.contains(shownPath)) return false;
    // The search starts after the body and takes the first element with the path.
    const auto found = std::find_if(elements_.begin() + 1, elements_.end(),
                                    [&](const Element& element) { return path(element) == shownPath; });
    if (found == elements_.end()) return false;
    changed = text(*found) != subtree.html;
    if (!changed) return true;
    PageBodyTree inside(subtree.html);
    // Parsed alone, the subtree must have its first pathed element start at 0 and end at the last
    // byte. That element must contain every other pathed element and carry the same path.
    if (inside.elements_.size() < 2 || inside.elements_[1].begin != 0 ||
        inside.elements_[1].end != subtree.html.size() || inside.elements_[1].after != inside.elements_.size() ||
        inside.path(inside.elements_[1]) != shownPath)
        return false;

    const std::size_t index = static_cast<std::size_t>(found - elements_.begin());
    const Element old = *found;
    const std::size_t oldSize = old.end - old.begin;
    const std::size_t newSize = subtree.html.size();
    // Both counts include the element itself: the old subtree's entries in elements_, and the new
    // one's pathed elements.
    const std::size_t oldCount = old.after - index;
    const std::size_t newCount = inside.elements_.size() - 1;
    html_.replace(old.begin, oldSize, subtree.html);
    // Offsets and indices are unsigned: take the old extent away before adding the new one.
    for (std::size_t before = 0; before < index; ++before) {
        Element& element = elements_[before];
        if (element.after <= index) continue;
        // An element around the one replaced.
        element.end = element.end - oldSize + newSize;
        element.after = element.after - oldCount + newCount;
    }
    // Each element after the old subtree moves by the change in length and in element count.
    for (std::size_t later = old.after; later < elements_.size(); ++later) {
        Element& element = elements_[later];
        element.begin = element.begin - oldSize + newSize;
        element.end = element.end - oldSize + newSize;
        element.pathBegin = element.pathBegin - oldSize + newSize;
        element.after = element.after - oldCount + newCount;
    }
    std::vector<Element> added(inside.elements_.begin() + 1, inside.elements_.end());
    for (Element& element : added) {
        element.begin += old.begin;
        element.end += old.begin;
        element.pathBegin += old.begin;
        // The new root's inside index 1 maps to `index`, so each inside index i maps to `index + i
        // - 1`. With `index` 3 and a root `after` of 4 (two elements), the root gets 6.
        element.after = element.after - 1 + index;
    }
    // The new entries go where the old range was erased, so document order is kept.
    const auto at = elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(index),
                                    elements_.begin() + static_cast<std::ptrdiff_t>(old.after));
    elements_.insert(at, added.begin(), added.end());
    // A path repeated inside stays repeated; one that was repeated only inside the old element is
    // still taken as repeated, which sends a little more but never too little.
    repeatedPaths_.merge(inside.repeatedPaths_);
    return true;
}

}  // namespace tidewell::platform
