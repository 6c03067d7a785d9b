#pragma once

#include "design/ErrorDetailsView.h"
#include "platform/async/MainActor.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <memory>

namespace tidewell::app {

// The showcase sheet for the people who build the app: the design system's
// colours, text styles and components, and the real focus, routine-break and
// onboarding views with fixed sample data, one titled card after another.
// Nothing on it reaches the backend, the user defaults or a file: every
// action it hands a sample does nothing, and only the error-details sample
// keeps its own copy and report actions. Its sample tab, loading overlay and
// settings draft start afresh each time it is presented.
struct TidewellComponentBoardView {
    static constexpr double width = 720;
    static constexpr double height = 760;

    // Where the break-takeover sample runs its skip.
    platform::MainActor& mainActor;
    // Where the error-details sample copies and reports.
    std::shared_ptr<const ErrorDetailsServices> errorDetails;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell::app
