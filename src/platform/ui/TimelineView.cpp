/*
 * TimelineView is backed by a content type that works out the latest tick on each build. It asks
 * the builder for a render at the next tick unless the view has settled, then builds the content
 * for that tick as its body.
 */
#include "platform/ui/TimelineView.h"

#include "platform/ui/TreeBuilder.h"

namespace tidewell::platform::ui {

namespace {

class TimelineContent final : public ViewContent {
public:
    TimelineContent(Clock::TimePoint start, Clock::Duration interval, std::function<View(Clock::TimePoint)> content,
                    std::function<bool(Clock::TimePoint)> settled)
        : start_(start),
          interval_(interval),
          content_(std::move(content)),
          settled_(std::move(settled)) {}

    void build(TreeBuilder& builder, Node& node) const override {
        Clock::TimePoint date = start_;
        if (interval_ > Clock::Duration::zero() && builder.now() > start_)
            date += (builder.now() - start_) / interval_ * interval_;
        // No further render is requested when the interval is zero or once settled holds for this
        // tick's date.
        if (interval_ > Clock::Duration::zero() && !(settled_ && settled_(date)))
            builder.requestRenderAt(date + interval_);
        // The content's node takes this node's place, under the path ending '.body'.
        builder.buildBody(content_(date), node);
    }

private:
    Clock::TimePoint start_;
    Clock::Duration interval_;
    std::function<View(Clock::TimePoint)> content_;
    std::function<bool(Clock::TimePoint)> settled_;
};

}  // namespace

TimelineView::TimelineView(Clock::TimePoint start, Clock::Duration interval,
                           std::function<View(Clock::TimePoint)> content, std::function<bool(Clock::TimePoint)> settled)
    : View(std::make_shared<TimelineContent>(start, interval, std::move(content), std::move(settled))) {}

}  // namespace tidewell::platform::ui
