#pragma once

#include "platform/ui/Interaction.h"
#include "platform/ui/LazyVStack.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tidewell::platform {

// What a served page tells the program, decoded from one WebSocket text frame.

// Whether the page can be seen, and the appearance and motion its browser prefers.
struct PageState {
    bool visible = true;
    bool dark = false;
    bool reduceMotion = false;

    bool operator==(const PageState&) const = default;
};

// An interaction with one interactive node, named by its stable id, as the
// page showed it at `version`. Typing and submitting carry the page's number
// for the edit, which the program hands back so the page knows which of its
// edits a body already reflects. What the page held while it could not reach
// the program comes with the number of its held batch; 0 is none.
struct PageInteraction {
    std::string node;
    std::uint64_t version = 0;
    ui::Interaction interaction;
    std::uint64_t edit = 0;
    std::uint64_t batch = 0;

    bool operator==(const PageInteraction&) const = default;
};

// What the page shows of the lazy stack with the stable id `list`, as it
// scrolled or laid it out, showing the render `version`.
struct PageListViewport {
    std::string list;
    ui::ListViewport viewport;
    std::uint64_t version = 0;

    bool operator==(const PageListViewport&) const = default;
};

// A key pressed outside a text field, as the key press a view's shortcut
// matches, on the render `version`; held like an interaction.
struct PageKey {
    ui::KeyPress press;
    std::uint64_t version = 0;
    std::uint64_t batch = 0;

    bool operator==(const PageKey&) const = default;
};

using PageMessage = std::variant<PageState, PageInteraction, PageKey, PageListViewport>;

// The message, or why the text is not one.
std::expected<PageMessage, std::string> decodePageMessage(std::string_view text);

// What a page's tab shows: its title, and its icon as a data URL. Empty
// fields leave the tab as the page's shell set it.
struct PageHead {
    std::string title;
    std::string icon;

    bool operator==(const PageHead&) const = default;
};

// What the program tells a page: the body to show, rendered at `version`,
// after every edit up to `edit` the page sent.
std::string encodePageBody(std::uint64_t version, std::string_view html, bool dark, const PageHead& head = {},
                           std::uint64_t edit = 0);

// One element of a page body to put in place of the element with the same
// path; an empty path stands for the whole body. With `startTagOnly` the html
// is the element's start tag alone: its attributes change, what it holds stays.
struct PageSubtree {
    std::string path;
    std::string html;
    bool startTagOnly = false;

    bool operator==(const PageSubtree&) const = default;
};

// What the program tells a page: the render `version` is what the page shows
// with these subtrees put in place, after every edit up to `edit` the page sent.
std::string encodePageSubtrees(std::uint64_t version, const std::vector<PageSubtree>& subtrees, bool dark,
                               const PageHead& head = {}, std::uint64_t edit = 0);
// What the program tells a page: put this text on the browser's clipboard.
std::string encodePageClipboard(std::string_view text);

}  // namespace tidewell::platform
