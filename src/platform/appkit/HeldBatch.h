#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tidewell::platform {

// What a page did while it could not reach the program comes in one batch
// once it can, each action with the render the page showed when the user
// took it. The page never showed what its earlier held actions did, yet the
// user meant them: a preset chosen, then "Start focus" pressed, starts with
// that preset. So a held action is judged against its render with the
// changes that its batch's own earlier actions made let through; a change
// made for another reason (a timer, the deployment, another page) still
// refuses it.
class HeldBatch final {
public:
    // Whether what is judged changed between two renders.
    using ChangedBetween = std::function<bool(std::uint64_t from, std::uint64_t to)>;

    // Whether what an action of `batch` acts on changed between the render
    // `seen` and the render `now` other than by the batch's earlier actions.
    // An action of another batch starts that batch afresh.
    bool changedForAnotherReason(std::uint64_t batch, std::uint64_t seen, std::uint64_t now,
                                 const ChangedBetween& changed);
    // An action of `batch` was taken: the renders after `before` up to `after` are its doing.
    void caused(std::uint64_t batch, std::uint64_t before, std::uint64_t after);

private:
    void follow(std::uint64_t batch);

    std::uint64_t batch_ = 0;
    // The renders the batch's actions caused, as spans after `first` up to `second`, oldest first.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> caused_;
};

}  // namespace tidewell::platform
