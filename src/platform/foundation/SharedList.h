#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tidewell::platform {

// A list that never changes once made, so copies share it: copying costs a
// pointer, and two copies of one list compare equal without reading it.
template <class T>
class SharedList final {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    SharedList() = default;
    SharedList(std::initializer_list<T> items) : items_(std::make_shared<const std::vector<T>>(items)) {}
    explicit SharedList(std::vector<T> items) : items_(std::make_shared<const std::vector<T>>(std::move(items))) {}

    const std::vector<T>& items() const { return items_ ? *items_ : none(); }
    operator const std::vector<T>&() const { return items(); }

    bool empty() const { return items().empty(); }
    std::size_t size() const { return items().size(); }
    const_iterator begin() const { return items().begin(); }
    const_iterator end() const { return items().end(); }

    friend bool operator==(const SharedList& left, const SharedList& right) {
        return left.items_ == right.items_ || left.items() == right.items();
    }

private:
    static const std::vector<T>& none() {
        static const std::vector<T> none;
        return none;
    }

    std::shared_ptr<const std::vector<T>> items_;
};

}  // namespace tidewell::platform
