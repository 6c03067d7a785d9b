#pragma once

#include "platform/reactive/Published.h"

namespace tidewell::platform {

// Assigns only a value that differs from the current one, for stores whose
// observers should hear of changes alone; answers whether it assigned.
template <class T>
bool assignIfChanged(Published<T>& property, const T& newValue) {
    if (property.value() == newValue) return false;
    property = newValue;
    return true;
}

}  // namespace tidewell::platform
