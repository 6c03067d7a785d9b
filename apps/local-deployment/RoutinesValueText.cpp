/*
 * Writes the routines query's JSON text by hand, splicing the dumped text of each blocklist into
 * every routine that names it. aroundBlocklists splits each routine into the text before and after
 * its "blocklists" value. routinesValueText dumps each named blocklist once into a map keyed by
 * document address and sums every piece's size, so the final string is reserved once and filled in
 * one pass.
 */
#include "RoutinesValueText.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

namespace tidewell::localdeployment {

namespace {

using nlohmann::json;

constexpr std::string_view blocklistsKey = "blocklists";

// A routine's text around its "blocklists" member's value: its other members
// as `dump()` writes them, in their order, and that member in its place.
struct RoutineText {
    std::string head;
    // These point into the map of written blocklists; std::map nodes do not move as the map grows,
    // so the pointers stay valid while it is filled.
    std::vector<const std::string*> blocklists;
    std::string tail;

    std::size_t size() const {
        // The 2 counts the brackets, and one comma goes between each pair: blocklist texts of 10
        // and 12 bytes add 10 + 12 + 1 + 2 = 25 beyond head and tail.
        std::size_t bytes = head.size() + tail.size() + 2 + (blocklists.empty() ? 0 : blocklists.size() - 1);
        for (const std::string* blocklist : blocklists) bytes += blocklist->size();
        return bytes;
    }

    void appendTo(std::string& text) const {
        text += head;
        text += '[';
        for (std::size_t index = 0; index < blocklists.size(); ++index) {
            if (index > 0) text += ',';
            text += *blocklists[index];
        }
        text += ']';
        text += tail;
    }
};

RoutineText aroundBlocklists(const json& routine) {
    RoutineText text;
    text.head = "{";
    std::string* out = &text.head;
    bool first = true;
    const auto placeBlocklists = [&] {
        if (!first) text.head += ',';
        text.head += json(blocklistsKey).dump();
        text.head += ':';
        first = false;
        out = &text.tail;
    };
    for (const auto& member : routine.items()) {
        if (member.key() == blocklistsKey) continue;
        // Keys come sorted, as dump writes them, so the member goes before the first key that
        // sorts after "blocklists": {"a":1,"z":2} gives head {"a":1,"blocklists": and tail
        // ,"z":2}.
        if (out == &text.head && member.key() > blocklistsKey) placeBlocklists();
        if (!first) *out += ',';
        first = false;
        *out += json(member.key()).dump();
        *out += ':';
        *out += member.value().dump();
    }
    // When no key sorts after it, the member goes last, so an empty routine gives
    // {"blocklists":[]}.
    if (out == &text.head) placeBlocklists();
    text.tail += '}';
    return text;
}

}  // namespace

std::string routinesValueText(const json& account, const std::function<json(const json& blocklist)>& blocklistValue) {
    const json& blocklists = account["blocklists"];
    // By the blocklist document it was made of.
    std::map<const json*, std::string> written;
    std::vector<RoutineText> routines;
    std::size_t size = 2;
    for (const json& routine : account["scheduledSessions"]) {
        RoutineText text = aroundBlocklists(routine);
        const auto ids = routine.find("blocklistIds");
        for (const json& id : ids == routine.end() ? json::array() : *ids) {
            const auto named =
                std::ranges::find_if(blocklists, [&](const json& blocklist) { return blocklist["_id"] == id; });
            // Identifiers that name no blocklist are skipped; a repeated identifier is written
            // each time it appears.
            if (named == blocklists.end()) continue;
            auto [place, unwritten] = written.try_emplace(&*named);
            // blocklistValue runs only the first time a document is named; later routines reuse
            // the same text.
            if (unwritten) place->second = blocklistValue(*named).dump();
            text.blocklists.push_back(&place->second);
        }
        // Adds one for the comma before every routine but the first.
        size += text.size() + (routines.empty() ? 0 : 1);
        routines.push_back(std::move(text));
    }
    std::string text;
    text.reserve(size);
    text += '[';
    for (std::size_t index = 0; index < routines.size(); ++index) {
        if (index > 0) text += ',';
        routines[index].appendTo(text);
    }
    text += ']';
    return text;
}

}  // namespace tidewell::localdeployment
