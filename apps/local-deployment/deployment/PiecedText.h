#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::deployment {

// A message's text as the pieces it is written from, in one gather write:
// small pieces of its own, and large texts it shares with other messages (a
// query's value sent to many connections), held rather than copied.
class PiecedText final {
public:
    void append(std::string_view own);
    void append(std::shared_ptr<const std::string> shared);

    std::size_t size() const { return size_; }
    // In order; they stay valid while this text lives and is not appended to.
    std::vector<std::string_view> pieces() const;
    std::string joined() const;

private:
    struct Piece {
        std::shared_ptr<const std::string> shared;
        // The piece's place in `own_`, when it is not shared.
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    std::string own_;
    std::vector<Piece> pieces_;
    std::size_t size_ = 0;
};

}  // namespace tidewell::deployment
