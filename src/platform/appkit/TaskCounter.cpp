/*
 * Reads the kernel's task count and last given process id from "loadavg", trusting them only when
 * the proc tree is this process's own in the machine's first pid namespace. Each look moves the
 * current reading into previous_ and classifies the change between the two; endedGiven then works
 * out how many tasks ended from the reading pair.
 */
#include "platform/appkit/TaskCounter.h"

#include <unistd.h>

namespace tidewell::platform {

TaskCounter::TaskCounter(const ProcFolder& folder) {
    // When the check fails, file_ stays -1 and every look answers unknown.
    if (isMachinesFirstNamespace(folder)) file_ = folder.open("loadavg");
}

TaskCounter::~TaskCounter() {
    if (file_ >= 0) ::close(file_);
}

bool TaskCounter::isMachinesFirstNamespace(const ProcFolder& folder) {
    // The kernel gives the first namespace this fixed inode number.
    constexpr std::string_view firstNamespace = "pid:[4026531836]";
    // "self" must name this process, so the tree is its own, and the pid namespace must be the
    // first one.
    return folder.link("self") == std::to_string(::getpid()) && folder.link("self/ns/pid") == firstNamespace;
}

TaskCounter::Change TaskCounter::look() {
    previous_ = current_;
    current_ = file_ >= 0 && ProcFolder::readAgain(file_, text_) ? parse(text_) : std::nullopt;
    if (!previous_ || !current_) return Change::unknown;
    if (*current_ == *previous_) return Change::none;
    // A lower last id means ids started again from the bottom. A jump over the limit is too many
    // to look up: last going from 1000 to 1300 is 300 > 256, which gives unknown.
    if (current_->last < previous_->last || current_->last - previous_->last > probedIdLimit) return Change::unknown;
    return Change::followable;
}

std::optional<std::uint64_t> TaskCounter::endedGiven(std::uint64_t started) const {
    // With previous count 345, 3 started and current count 346, 2 ended; a current count of 350
    // would need more starts than 3, so the result is nothing.
    if (!previous_ || !current_ || previous_->count + started < current_->count) return std::nullopt;
    return previous_->count + started - current_->count;
}

// From "2/345 6789\n" the count is 345 and the last id 6789. When no newline is present, the
// substring length is huge and is cut off at the end of the text.
std::optional<TaskCounter::Reading> TaskCounter::parse(std::string_view loadavg) {
    const auto slash = loadavg.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    loadavg.remove_prefix(slash + 1);
    const auto space = loadavg.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto count = ProcFolder::number<std::uint64_t>(loadavg.substr(0, space));
    const auto last = ProcFolder::number<pid_t>(loadavg.substr(space + 1, loadavg.find('\n') - space - 1));
    if (!count || !last) return std::nullopt;
    return Reading{*count, *last};
}

}  // namespace tidewell::platform
