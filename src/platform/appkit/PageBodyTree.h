#pragma once

#include "platform/appkit/PageMessage.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform {

struct PageBodyReplacement;

// A page body as the elements that carry a node's path in "data-path", so that
// a page can be brought from one render to the next by the subtrees that
// changed rather than the whole body.
class PageBodyTree final {
public:
    explicit PageBodyTree(std::string html);

    const std::string& html() const { return html_; }

    // The subtrees that turn `before` into this body, none when they are the
    // same. An element is sent whole once its text or which children it holds
    // changed; one whose own attributes alone changed, as its start tag alone
    // and then what changed inside it. A path shown twice (the two looks of a
    // repeating animation) is sent within its parent.
    std::vector<PageSubtree> changesFrom(const PageBodyTree& before) const;

    // This body with the element at each subtree's path replaced by the
    // subtree, which is that one element: only the subtrees and what they
    // replace are read, not the rest of the body. Nothing when a path is not
    // shown here exactly once or a subtree is not its one element (a start
    // tag alone is not).
    std::optional<PageBodyReplacement> replacing(std::vector<PageSubtree> subtrees) const;

private:
    struct Element {
        std::size_t begin = 0;
        std::size_t end = 0;
        // The path as written in the attribute, still escaped.
        std::size_t pathBegin = 0;
        std::size_t pathSize = 0;
        // The index of the first element after this one's subtree: its
        // children are the next element and each one's `after` in turn.
        std::size_t after = 0;
    };

    PageBodyTree() = default;
    std::string_view text(const Element& element) const;
    std::string_view path(const Element& element) const;
    bool isUnique(const Element& element) const;
    std::size_t startTagEnd(const Element& element) const;
    // The same element with the same children, each in the same place: only what is inside them may differ,
    // and without `withStartTag` the element's own attributes too.
    bool hasSameFrame(std::size_t element, const PageBodyTree& before, std::size_t old, bool withStartTag = true) const;
    // The same element, of the same name, with other attributes of its own and the same frame.
    bool hasOwnStartTagOnlyChanged(std::size_t element, const PageBodyTree& before, std::size_t old) const;
    void collectChanges(std::size_t element, const PageBodyTree& before, std::size_t old,
                        std::vector<PageSubtree>& changes) const;
    // Whether the subtree could take its element's place (also when it is the same).
    bool replace(const PageSubtree& subtree, bool& changed);

    std::string html_;
    // The body itself first, then every element with a path in document order.
    std::vector<Element> elements_;
    std::set<std::string, std::less<>> repeatedPaths_;
};

struct PageBodyReplacement {
    PageBodyTree body;
    // The subtrees that differ from the elements they replaced.
    std::vector<PageSubtree> changes;
};

}  // namespace tidewell::platform
