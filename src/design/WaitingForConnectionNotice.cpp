#include "design/WaitingForConnectionNotice.h"

#include "design/TidewellFeedbackView.h"

namespace tidewell {

platform::ui::View WaitingForConnectionNotice::body() const {
    return TidewellFeedbackView{.title = title,
                                .message = "Tidewell cannot reach its server. " + whatWaits,
                                .tone = TidewellPillTone::warning,
                                .systemImage = "arrow.triangle.2.circlepath"};
}

}  // namespace tidewell
