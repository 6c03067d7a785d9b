#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tidewell::platform {

// What a page did while it could not reach the program comes in one batch
// once it can, each action with the render the page showed when the user
// took it. The page never showed what its earlier held actions did, yet the
// user meant them: a preset chosen, then "Start focus" pressed, starts with
// that preset. So a held action is judged against its render with the
// changes that its batch's own earlier actions on other controls made let
// through. A change made for another reason (a timer, the deployment,
// another page) still refuses it, and so does one made by an earlier press
// of the same control: a second press of "Start" that the page showed as
// "Start" is not meant for the "Cancel" the first one put there.
class HeldBatch final {
public:
    // Whether what is judged changed between two renders.
    using ChangedBetween = std::function<bool(std::uint64_t from, std::uint64_t to)>;

    // Whether the control at `path`, which an action of `batch` acts on,
    // changed between the render `seen` and the render `now` other than by
    // the batch's earlier actions on other controls. An action of another
    // batch starts that batch afresh.
    bool changedForAnotherReason(std::uint64_t batch, const std::string& path, std::uint64_t seen, std::uint64_t now,
                                 const ChangedBetween& changed);
    // An action of `batch` on the control at `path` was taken: the renders
    // after `before` up to `after` are its doing.
    void caused(std::uint64_t batch, const std::string& path, std::uint64_t before, std::uint64_t after);

private:
    void follow(std::uint64_t batch);

    // Renders after `before` up to `after`, caused by an action on the control at `path`.
    struct Span {
        std::uint64_t before = 0;
        std::uint64_t after = 0;
        std::string path;
    };

    std::uint64_t batch_ = 0;
    // Oldest first.
    std::vector<Span> caused_;
};

}  // namespace tidewell::platform
