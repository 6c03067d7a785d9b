/*
 * Writes sync transitions as pieced text. `WrittenValues` caches the value text of each path,
 * `ModificationText` holds a query update's prefix together with a shared value, and
 * `TransitionText` joins the version objects and modifications into pieces without copying the
 * values.
 */
#include "deployment/TransitionText.h"

namespace tidewell::deployment {

using nlohmann::json;

ValueText WrittenValues::text_of(const std::string& path, const std::function<std::string()>& write) {
    // `try_emplace` inserts an empty entry only for a new path, so `write` runs once for each path
    // until `forget` erases it.
    auto [text, unwritten] = texts_.try_emplace(path);
    if (unwritten) text->second = std::make_shared<const std::string>(write());
    return text->second;
}

void WrittenValues::forget(const std::string& path) {
    texts_.erase(path);
}

ModificationText::ModificationText(const json& modification) : text_(modification.dump()) {}

ModificationText ModificationText::query_updated(std::uint32_t query_id, ValueText value) {
    return ModificationText(
        R"({"type":"QueryUpdated","queryId":)" + std::to_string(query_id) + R"(,"logLines":[],"value":)",
        std::move(value));
}

void ModificationText::append_to(PiecedText& text) const {
    text.append(text_);
    if (!value_) return;
    // The prefix leaves the object open after "value":, so the value and the closing brace
    // complete it.
    text.append(value_);
    text.append("}");
}

TransitionText::TransitionText(const json& start_version, const json& end_version,
                               const std::vector<ModificationText>& modifications) {
    text_.append(R"({"type":"Transition","startVersion":)" + start_version.dump() + R"(,"endVersion":)" +
                 end_version.dump() + R"(,"modifications":[)");
    for (std::size_t index = 0; index < modifications.size(); ++index) {
        if (index > 0) text_.append(",");
        modifications[index].append_to(text_);
    }
    text_.append("]}");
}

}  // namespace tidewell::deployment
