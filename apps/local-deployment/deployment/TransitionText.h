#pragma once

#include "deployment/PiecedText.h"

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

// The values written of one set of records, by function path: each is
// computed and written at its first use, and then shared by every query
// identifier and connection it answers until `forget` says it changed.
class WrittenValues final {
public:
    // `write` computes the value and returns its JSON text.
    ValueText text_of(const std::string& path, const std::function<std::string()>& write);
    void forget(const std::string& path);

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

    void append_to(PiecedText& text) const;

private:
    ModificationText(std::string text, ValueText value) : text_(std::move(text)), value_(std::move(value)) {}

    // The whole modification, or what comes before its value.
    std::string text_;
    ValueText value_;
};

// A transition's text, measured before it is written: one too large for its
// connection is refused without a copy of the values it would carry, and one
// sent is written from its pieces, each value shared with every other message
// that carries it.
class TransitionText final {
public:
    TransitionText(const nlohmann::json& start_version, const nlohmann::json& end_version,
                   const std::vector<ModificationText>& modifications);

    std::size_t size() const { return text_.size(); }
    const PiecedText& pieced() const { return text_; }
    std::string text() const { return text_.joined(); }

private:
    PiecedText text_;
};

}  // namespace tidewell::deployment
