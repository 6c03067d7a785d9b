// Text frames from the served page's WebSocket, which any script the page
// runs, or a buggy one, could send. Each is a message within the decoder's
// bounds or a reason; a list's viewport read from one keeps the lazy stack's
// rows within the list, ascending.
#include "platform/appkit/PageMessage.h"
#include "platform/foundation/UnicodeText.h"
#include "platform/ui/LazyVStack.h"
#include "support/fuzz/FuzzDriver.h"

#include <algorithm>
#include <cmath>

namespace tidewell::fuzzing {
namespace {

using namespace platform;

void checkViewport(const PageListViewport& list) {
    require(!list.list.empty() && list.list.size() <= 1024, "a list id has a bounded length");
    for (const double length : {list.viewport.top, list.viewport.height, list.viewport.rowHeight})
        require(std::isfinite(length) && length >= 0 && length <= 1e9, "a viewport's lengths are within range");
    for (const std::size_t count : {0uz, 1uz, 20'000uz}) {
        for (const double rowHeight : {list.viewport.rowHeight, 0.0, 44.0}) {
            const auto rows = ui::lazyRowsShown(count, list.viewport, rowHeight);
            require(std::ranges::all_of(rows, [&](std::size_t row) { return row < count; }),
                    "the rows shown are rows of the list");
            require(std::ranges::adjacent_find(rows, std::greater_equal<>()) == rows.end(),
                    "the rows shown are in order, each once");
        }
    }
}

}  // namespace

void fuzzOneInput(std::string_view input) {
    const auto message = decodePageMessage(input);
    if (!message) {
        require(!message.error().empty() && isValidUTF8(message.error()), "a refusal says why, as text");
        return;
    }
    if (const auto* interaction = std::get_if<PageInteraction>(&*message)) {
        require(!interaction->node.empty() && interaction->node.size() <= 1024, "a node id has a bounded length");
        if (const auto* typed = std::get_if<ui::interaction::Type>(&interaction->interaction))
            require(typed->text.size() <= 16 * 1024, "typed text has a bounded length");
        if (const auto* selected = std::get_if<ui::interaction::Select>(&interaction->interaction))
            require(selected->index >= 0, "a selection is a row");
    } else if (const auto* key = std::get_if<PageKey>(&*message)) {
        require(!key->press.key.empty() && key->press.key.size() <= 32, "a key name has a bounded length");
    } else if (const auto* list = std::get_if<PageListViewport>(&*message)) {
        checkViewport(*list);
    }
}

}  // namespace tidewell::fuzzing
