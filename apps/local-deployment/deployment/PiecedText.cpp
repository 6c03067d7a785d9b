/*
 * Keeps a text as ordered pieces: own pieces that follow one another share one range of a single
 * buffer, and each shared string is its own piece, so `pieces()` can give views for a gather
 * write.
 */
#include "deployment/PiecedText.h"

namespace tidewell::deployment {

void PiecedText::append(std::string_view own) {
    // A new own piece starts only at the start or after a shared piece. Offsets are kept rather
    // than views because `own_` may move as it grows.
    if (pieces_.empty() || pieces_.back().shared) pieces_.push_back({nullptr, own_.size(), 0});
    own_ += own;
    pieces_.back().length += own.size();
    size_ += own.size();
}

void PiecedText::append(std::shared_ptr<const std::string> shared) {
    size_ += shared->size();
    pieces_.push_back({std::move(shared)});
}

std::vector<std::string_view> PiecedText::pieces() const {
    std::vector<std::string_view> views;
    views.reserve(pieces_.size());
    for (const Piece& piece : pieces_)
        views.push_back(piece.shared ? std::string_view(*piece.shared)
                                     : std::string_view(own_).substr(piece.offset, piece.length));
    return views;
}

std::string PiecedText::joined() const {
    std::string text;
    text.reserve(size_);
    for (const std::string_view piece : pieces()) text += piece;
    return text;
}

}  // namespace tidewell::deployment
