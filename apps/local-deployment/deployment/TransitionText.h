#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::deployment {

// A query's value as JSON text, written once however many query identifiers
// and connections it answers.
using ValueText = std::shared_ptr<const std::string>;

// The values written for one message or one change pushed to subscribers, by
// function path: each is computed and written at its first use, once however
// many query identifiers and connections it answers.
class WrittenValues final {
public:
    // `write` computes the value and returns its JSON text.
    ValueText text_of(const std::string& path, const std::function<std::string()>& write);

private:
    std::map<std::string, ValueText, std::less<>> texts_;
};

// One modification of a transition as the text it is sent as. A query's value
// is referred to, not copied, until the transition is written.
class ModificationText final {
public:
    // Written out now: a removal, a failure, or a value for one identifier.
    explicit ModificationText(const nlohmann::json& modification);
    static ModificationText query_updated(std::uint32_t query_id, ValueText value);

    std::size_t size() const { return text_.size() + (value_ ? value_->size() + 1 : 0); }
    void append_to(std::string& text) const;

private:
    ModificationText(std::string text, ValueText value) : text_(std::move(text)), value_(std::move(value)) {}

    // The whole modification, or what comes before its value.
    std::string text_;
    ValueText value_;
};

// A transition's text, measured before it is written: one too large for its
// connection is refused without a copy of the values it would carry.
class TransitionText final {
public:
    TransitionText(const nlohmann::json& start_version, const nlohmann::json& end_version,
                   std::vector<ModificationText> modifications);

    std::size_t size() const { return size_; }
    std::string text() const;

private:
    std::string head_;
    std::vector<ModificationText> modifications_;
    std::size_t size_ = 0;
};

}  // namespace tidewell::deployment
