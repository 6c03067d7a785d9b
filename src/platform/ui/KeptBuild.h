#pragma once

#include "platform/async/Clock.h"
#include "platform/ui/EnvironmentValues.h"
#include "platform/ui/Geometry.h"

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::platform::ui {

struct KeptInputs;
struct KeptPage;

// How a node of a view that keeps its subtree between renders was built: what
// the next render compares before it takes the node over instead of building it.
struct KeptBuild {
    // The view's path, of which every node, hook and state inside extends.
    std::string path;
    std::shared_ptr<const KeptInputs> inputs;
    EnvironmentValues environment;
    Size proposed;
    // The pressed buttons inside, which draw otherwise than released ones.
    std::vector<std::string> pressedPaths;
    // When a timeline inside wants the next render.
    std::optional<Clock::TimePoint> nextRenderDate;
    // The time of the render, for content that read the clock.
    std::optional<Clock::TimePoint> clockRead;
    // The subtree as a page last wrote it, which holds while the node is kept.
    mutable std::shared_ptr<const KeptPage> page;

    bool matches(const KeptInputs& newInputs, const EnvironmentValues& newEnvironment, Size newProposed,
                 const std::vector<std::string>& newPressedPaths, Clock::TimePoint now) const;
};

// Whether a path names the node at `path` or one built inside it.
bool isWithinPath(std::string_view candidate, std::string_view path);

}  // namespace tidewell::platform::ui
