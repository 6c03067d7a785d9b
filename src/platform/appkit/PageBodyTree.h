#pragma once

#include "platform/appkit/PageMessage.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform {

// A page body as the elements that carry a node's path in "data-path", so that
// a page can be brought from one render to the next by the subtrees that
// changed rather than the whole body.
class PageBodyTree final {
public:
    explicit PageBodyTree(std::string html);

    const std::string& html() const { return html_; }

    // The subtrees that turn `before` into this body, none when they are the
    // same. An element is sent whole once anything of its own changed (its
    // attributes or text, or which children it holds); a path shown twice
    // (the two looks of a repeating animation) is sent within its parent.
    std::vector<PageSubtree> changesFrom(const PageBodyTree& before) const;

private:
    struct Element {
        std::size_t begin = 0;
        std::size_t end = 0;
        // The path as written in the attribute, still escaped.
        std::size_t pathBegin = 0;
        std::size_t pathSize = 0;
        std::vector<std::size_t> children;
    };

    std::string_view text(const Element& element) const;
    std::string_view path(const Element& element) const;
    bool isUnique(const Element& element) const;
    // The same element with the same children, each in the same place: only what is inside them may differ.
    bool hasSameFrame(const Element& element, const PageBodyTree& before, const Element& old) const;
    void collectChanges(const Element& element, const PageBodyTree& before, const Element& old,
                        std::vector<PageSubtree>& changes) const;

    std::string html_;
    // The body itself first, then every element with a path in document order.
    std::vector<Element> elements_;
    std::set<std::string, std::less<>> repeatedPaths_;
};

}  // namespace tidewell::platform
