#include "design/WaitingForConnectionNotice.h"

#include "design/TidewellFeedbackView.h"

namespace tidewell {

platform::ui::View WaitingForConnectionNotice::body() const {
    // Announced without interrupting: it appears on its own, while the user may be typing.
    return platform::ui::View(TidewellFeedbackView{.title = title,
                                                   .message = "Tidewell cannot reach its server. " + whatWaits,
                                                   .tone = TidewellPillTone::warning,
                                                   .systemImage = "arrow.triangle.2.circlepath"})
        .accessibilityAddTraits({platform::ui::AccessibilityTrait::isStatus});
}

}  // namespace tidewell
