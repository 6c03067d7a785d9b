#pragma once

#include "platform/reactive/AnyPublisher.h"
#include "platform/reactive/PassthroughSubject.h"

#include <variant>

namespace tidewell::platform {

template <class T>
class Published;

// A store whose `Published` properties announce, through one change notice,
// that one of them is about to change. The notice carries no value and a new
// subscriber receives nothing until the next change; whoever needs the new
// values reads them later, after the assignment.
class ObservableObject {
public:
    AnyPublisher<std::monostate> objectWillChange() const { return objectWillChange_.eraseToAnyPublisher(); }

protected:
    ObservableObject() = default;
    ~ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;

private:
    template <class T>
    friend class Published;

    PassthroughSubject<std::monostate> objectWillChange_;
};

}  // namespace tidewell::platform
