#include "design/TidewellLoadingBar.h"

#include "design/TidewellColors.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Stack.h"

#include <algorithm>
#include <string>

namespace tidewell {

using namespace platform::ui;

View TidewellLoadingBar::body(BuildContext& context) const {
    const State<double> offset = context.state(StateKey<double>{"offset"}, initialOffset);
    return GeometryReader([offset](Size size) {
               const double width = size.width;
               const View highlight =
                   Capsule()
                       .fill(tidewellPrimaryText())
                       .frame(Frame::fixed(std::max(width * 0.34, 44.0), size.height))
                       .offset(*offset, 0)
                       .animation(Animation::easeInOut(1.35).repeatForever(false), std::to_string(*offset));
               // The width is the one the bar had when it came on screen. The
               // highlight first jumps left of the track; once that is shown, it
               // sweeps from there to past the far end, over and over.
               return ZStack({Capsule().fill(tidewellMuted()), highlight}, Alignment::leading())
                   .onAppear([offset, width] { offset.set(width * -0.4); })
                   .onChange(*offset, std::function<void(const double&, const double&)>(
                                          [offset, width](const double&, const double& now) {
                                              if (now == width * -0.4) offset.set(width * 1.1);
                                          }));
           })
        .frame(Frame::fixed(std::nullopt, 6));
}

}  // namespace tidewell
