/*
 * Checks PageBodyTree, which reads a page body's HTML into elements keyed by their data-path
 * attributes. changesFrom compares a body with an earlier one and returns the outermost elements
 * whose own part differs, each as a PageSubtree of path and HTML, with a third field set when only
 * the start tag goes and an empty path for the whole body. replacing splices such subtrees into a
 * body and returns the new body with its changes, or nothing when the request can't be applied.
 * Replaced bodies are held to what a fresh reading of the same HTML gives.
 */
#include "platform/appkit/PageBodyTree.h"

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

// One comparison: the body before, the body after, and the subtrees changesFrom must return, in
// that order.
struct ChangeCase {
    std::string name, before, after;
    std::vector<PageSubtree> changes;
};

// A window around a list of two rows, each with a control and a label, with
// void and self-closing elements between them that hold no path.
std::string list(std::string_view listStyle, std::string_view first, std::string_view second,
                 std::string_view extra = "") {
    // The input, the svg with its self-closing path, and the img carry no data-path, so they count
    // as text of the row around them; extra lands after the second row, inside the list.
    return std::string(R"(<div class="tw-window"><main><div data-path="root" style=")") + std::string(listStyle) +
           R"("><div data-path="root.0"><input data-path="root.0.0" value="a"><svg><path d="M1 1"/></svg>)" +
           R"(<span data-path="root.0.1">)" + std::string(first) + R"(</span></div><div data-path="root.1">)" +
           R"(<img src="x.png"><span data-path="root.1.0">)" + std::string(second) + "</span></div>" +
           std::string(extra) + "</div></main></div>";
}

// The list's element within a body written by `list`.
std::string listOf(const std::string& body) {
    // Cuts from the list's start tag up to </main>, which takes in the list's own closing tag and
    // none of the window's markup.
    const std::size_t begin = body.find(R"(<div data-path="root")");
    return body.substr(begin, body.find("</main>") - begin);
}

TEST(PageBodyTreeTest, SendsTheOutermostElementsWhoseOwnPartChanged) {
    const std::string base = list("gap:4px", "One", "Two");
    // When only the list's style differs, just its start tag goes, flagged by true, since its
    // children are unchanged; a label changed as well goes as its own subtree beside it. A new row
    // changes the list's own content, so the list goes whole.
    const std::vector<ChangeCase> cases{
        {"the same body", base, base, {}},
        {"one label",
         base,
         list("gap:4px", "One", "Three"),
         {{"root.1.0", R"(<span data-path="root.1.0">Three</span>)"}}},
        {"both labels",
         base,
         list("gap:4px", "Uno", "Dos"),
         {{"root.0.1", R"(<span data-path="root.0.1">Uno</span>)"},
          {"root.1.0", R"(<span data-path="root.1.0">Dos</span>)"}}},
        {"a row's text between its children",
         base,
         [&] {
             // Replacing the 5 characters of <svg> changes text between root.0's children, so
             // root.0 goes whole rather than either of its children.
             std::string changed = base;
             changed.replace(changed.find("<svg>"), 5, "<svg class=\"x\">");
             return changed;
         }(),
         {{"root.0",
           R"(<div data-path="root.0"><input data-path="root.0.0" value="a"><svg class="x"><path d="M1 1"/></svg><span data-path="root.0.1">One</span></div>)"}}},
        {"the list's own style: its start tag alone",
         base,
         list("gap:8px", "One", "Two"),
         {{"root", R"(<div data-path="root" style="gap:8px">)", true}}},
        {"the list's own style and a label inside",
         base,
         list("gap:8px", "One", "Three"),
         {{"root", R"(<div data-path="root" style="gap:8px">)", true},
          {"root.1.0", R"(<span data-path="root.1.0">Three</span>)"}}},
        {"an element of another name around the same children",
         base,
         [&] {
             // 24 is the length of <div data-path="root.1"> and 13 that of </span></div>; the
             // second search starts at root.1.0, so it finds the second row's end and not the
             // first's. A new element name sends the whole row, not a start tag alone.
             std::string changed = base;
             changed.replace(changed.find(R"(<div data-path="root.1">)"), 24, R"(<p data-path="root.1">)");
             changed.replace(changed.find("</span></div>", changed.find("root.1.0")), 13, "</span></p>");
             return changed;
         }(),
         {{"root.1", R"(<p data-path="root.1"><img src="x.png"><span data-path="root.1.0">Two</span></p>)"}}},
        {"a void element's attributes, which are all of it",
         base,
         [&] {
             std::string changed = base;
             // value="a" is 9 characters. A void element has no children, so its start tag is all
             // of it and it goes as a plain subtree without the start-tag flag.
             changed.replace(changed.find(R"(value="a")"), 9, R"(value="b")");
             return changed;
         }(),
         {{"root.0.0", R"(<input data-path="root.0.0" value="b">)"}}},
        {"a row added",
         base,
         list("gap:4px", "One", "Two", R"(<p data-path="root.2">New</p>)"),
         {{"root", listOf(list("gap:4px", "One", "Two", R"(<p data-path="root.2">New</p>)"))}}},
        {"the window around the tree",
         base,
         "<div class=\"tw-window dark\">" + base.substr(24),
         {{"", "<div class=\"tw-window dark\">" + base.substr(24)}}},
    };
    for (const auto& test : cases) {
        // Each case compares the after body with the before one; the name tells which case failed.
        EXPECT_EQ(PageBodyTree(test.after).changesFrom(PageBodyTree(test.before)), test.changes) << test.name;
    }
}

TEST(PageBodyTreeTest, ARepeatedPathGoesWithinItsParentAndAnEscapedPathAsThePageReadsIt) {
    // The two looks of a repeating animation carry the same path.
    const auto repeating = [](std::string_view look) {
        return std::string(R"(<div data-path="r"><span data-path="r.0">)") + std::string(look) +
               R"(</span><span data-path="r.0">)" + std::string(look) + "</span></div>";
    };
    EXPECT_EQ(PageBodyTree(repeating("b")).changesFrom(PageBodyTree(repeating("a"))),
              (std::vector<PageSubtree>{{"r", repeating("b")}}));

    // The attribute holds &quot; and &amp; entities; the change's path is the decoded value, as
    // the page's DOM gives it.
    const auto keyed = [](std::string_view text) {
        return std::string(R"(<div data-path="r[&quot;a&amp;b&quot;]">)") + std::string(text) + "</div>";
    };
    EXPECT_EQ(PageBodyTree(keyed("2")).changesFrom(PageBodyTree(keyed("1"))),
              (std::vector<PageSubtree>{{R"(r["a&b"])", keyed("2")}}));
}

TEST(PageBodyTreeTest, ReplacingAnElementGivesTheBodyAWholeReadingWouldAndOnlyTheChangedSubtrees) {
    const std::string base = list("gap:4px", "One", "Two");
    const std::string label = R"(<span data-path="root.1.0">Three</span>)";
    const std::string oldRow =
        R"(<div data-path="root.0"><input data-path="root.0.0" value="a"><svg><path d="M1 1"/></svg>)"
        R"(<span data-path="root.0.1">One</span></div>)";
    // A row whose children differ from the old one: a b element now carries root.0.0 and an i
    // element adds root.0.5.
    const std::string row =
        R"(<div data-path="root.0"><b data-path="root.0.0">New</b><i data-path="root.0.5">x</i></div>)";
    std::string rowAndLabel = list("gap:4px", "One", "Three");
    // Swapping that row into the body with Three gives what a whole body with both replacements
    // reads as.
    rowAndLabel.replace(rowAndLabel.find(oldRow), oldRow.size(), row);
    struct Case {
        std::string name;
        std::vector<PageSubtree> subtrees;
        std::string after;
        std::vector<PageSubtree> changes;
    };
    // Replacing a label with identical HTML yields no changes; otherwise each returned change is
    // the given subtree as it was passed.
    const std::vector<Case> cases{
        {"a label", {{"root.1.0", label}}, list("gap:4px", "One", "Three"), {{"root.1.0", label}}},
        {"the same label", {{"root.1.0", R"(<span data-path="root.1.0">Two</span>)"}}, base, {}},
        {"a row with other children, and a label after it",
         {{"root.0", row}, {"root.1.0", label}},
         rowAndLabel,
         {{"root.0", row}, {"root.1.0", label}}},
        {"the list around them",
         {{"root", listOf(list("gap:8px", "Uno", "Dos"))}},
         list("gap:8px", "Uno", "Dos"),
         {{"root", listOf(list("gap:8px", "Uno", "Dos"))}}},
    };
    // Bodies to compare the replaced one with, each way round.
    const std::vector<std::string> others{base, list("gap:4px", "Uno", "Two"),
                                          list("gap:8px", "One", "Two", R"(<p data-path="root.2">3</p>)")};
    for (const auto& [name, subtrees, after, changes] : cases) {
        SCOPED_TRACE(name);
        const auto replaced = PageBodyTree(base).replacing(subtrees);
        ASSERT_TRUE(replaced.has_value());
        // The spliced body's HTML must equal after character for character.
        EXPECT_EQ(replaced->body.html(), after);
        EXPECT_EQ(replaced->changes, changes);
        const PageBodyTree read(after);
        // changesFrom in both directions against other bodies must match a fresh reading of after,
        // so the replaced tree's paths and parts stay as parsing would give them.
        for (const auto& other : others) {
            EXPECT_EQ(replaced->body.changesFrom(PageBodyTree(other)), read.changesFrom(PageBodyTree(other)));
            EXPECT_EQ(PageBodyTree(other).changesFrom(replaced->body), PageBodyTree(other).changesFrom(read));
        }
    }
}

TEST(PageBodyTreeTest, ReplacingRefusesAPathNotShownOnceAndASubtreeThatIsNotItsElement) {
    const std::string base = list("gap:4px", "One", "Two");
    const std::string repeated =
        R"(<div data-path="r"><span data-path="r.0">a</span><span data-path="r.0">a</span></div>)";
    // Each request is refused whole: a path absent from the body, a subtree whose element carries
    // another path, two elements or surrounding text where one element is expected, and a start
    // tag alone. A bad second subtree refuses the call even though the first would pass alone.
    const std::vector<std::pair<std::string, std::vector<PageSubtree>>> refused{
        {"an unknown path", {{"root.7", R"(<span data-path="root.7">x</span>)"}}},
        {"another element's path", {{"root.1.0", R"(<span data-path="root.0.1">x</span>)"}}},
        {"two elements", {{"root.1.0", R"(<span data-path="root.1.0">x</span><span data-path="root.1.0">y</span>)"}}},
        {"text around the element", {{"root.1.0", R"(x<span data-path="root.1.0">y</span>)"}}},
        {"the first subtree good, the second not",
         {{"root.1.0", R"(<span data-path="root.1.0">x</span>)"}, {"root.9", "<p>"}}},
        {"a start tag alone", {{"root", R"(<div data-path="root" style="gap:8px">)", true}}},
    };
    for (const auto& [name, subtrees] : refused)
        EXPECT_FALSE(PageBodyTree(base).replacing(subtrees).has_value()) << name;
    // r.0 appears twice, so it names no single element and can't be replaced.
    EXPECT_FALSE(PageBodyTree(repeated).replacing({{"r.0", R"(<span data-path="r.0">b</span>)"}}).has_value());
}

}  // namespace
}  // namespace tidewell::platform
