#pragma once

#include "platform/reactive/Cancellable.h"
#include "platform/ui/BuildContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tidewell::platform::ui {

// Renders the view again whenever `object` announces a change, for as long
// as the view stays shown. `name` tells this observation apart from the
// view's other state.
template <class Object>
void observeObject(BuildContext& context, std::string_view name, const std::shared_ptr<Object>& object) {
    struct Observation {
        const void* object = nullptr;
        Cancellable subscription;
    };
    const auto revision = context.state(StateKey<std::uint64_t>{std::string(name) + ".revision"}, std::uint64_t{0});
    const auto observation =
        context.state(StateKey<std::shared_ptr<Observation>>{name}, std::make_shared<Observation>());
    Observation& held = *observation.get();
    if (held.object == object.get()) return;
    held.object = object.get();
    held.subscription = object->objectWillChange().sink([revision](const auto&) { revision.set(revision.get() + 1); });
}

}  // namespace tidewell::platform::ui
