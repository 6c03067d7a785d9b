#pragma once

#include "platform/reactive/AnyPublisher.h"
#include "platform/reactive/ObservableObject.h"
#include "platform/reactive/detail/SubjectCore.h"

#include <memory>

namespace tidewell::platform {

// A store's observable property, confined to its owner's thread. Every
// assignment notifies, even of a value equal to the current one, and a new
// subscriber first receives the current value. Subscribers see the property
// already holding the value they are given. A property of an
// `ObservableObject` first sends the owner's change notice.
template <class T>
class Published final {
public:
    explicit Published(T initialValue = T{})
        : core_(std::make_shared<detail::SubjectCore<T, Never>>(std::move(initialValue))) {}
    Published(const ObservableObject& owner, T initialValue)
        : core_(std::make_shared<detail::SubjectCore<T, Never>>(std::move(initialValue))),
          owner_(&owner) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    Published& operator=(const T& newValue) {
        if (owner_) owner_->objectWillChange_.send(std::monostate{});
        core_->send(newValue);
        return *this;
    }

    const T& value() const { return core_->currentValueOnOwningThread(); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }

    AnyPublisher<T> publisher() const {
        return AnyPublisher<T>{
            [core = core_](Subscriber<T> subscriber) { return core->subscribe(std::move(subscriber)); }};
    }

private:
    std::shared_ptr<detail::SubjectCore<T, Never>> core_;
    const ObservableObject* owner_ = nullptr;
};

}  // namespace tidewell::platform
