#include "deployment/TransitionText.h"

namespace tidewell::deployment {

using nlohmann::json;

namespace {

constexpr std::string_view transition_end = "]}";

}  // namespace

ValueText WrittenValues::text_of(const std::string& path, const std::function<std::string()>& write) {
    auto [text, unwritten] = texts_.try_emplace(path);
    if (unwritten) text->second = std::make_shared<const std::string>(write());
    return text->second;
}

ModificationText::ModificationText(const json& modification) : text_(modification.dump()) {}

ModificationText ModificationText::query_updated(std::uint32_t query_id, ValueText value) {
    return ModificationText(
        R"({"type":"QueryUpdated","queryId":)" + std::to_string(query_id) + R"(,"logLines":[],"value":)",
        std::move(value));
}

void ModificationText::append_to(std::string& text) const {
    text += text_;
    if (!value_) return;
    text += *value_;
    text += '}';
}

TransitionText::TransitionText(const json& start_version, const json& end_version,
                               std::vector<ModificationText> modifications)
    : head_(R"({"type":"Transition","startVersion":)" + start_version.dump() + R"(,"endVersion":)" +
            end_version.dump() + R"(,"modifications":[)"),
      modifications_(std::move(modifications)) {
    size_ = head_.size() + transition_end.size();
    for (const ModificationText& modification : modifications_) size_ += modification.size();
    if (!modifications_.empty()) size_ += modifications_.size() - 1;  // the commas between them
}

std::string TransitionText::text() const {
    std::string text;
    text.reserve(size_);
    text += head_;
    for (std::size_t index = 0; index < modifications_.size(); ++index) {
        if (index > 0) text += ',';
        modifications_[index].append_to(text);
    }
    text += transition_end;
    return text;
}

}  // namespace tidewell::deployment
