#pragma once

#include "platform/async/Clock.h"
#include "platform/ui/EnvironmentValues.h"
#include "platform/ui/State.h"

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tidewell::platform::ui {

// The name of one value a view keeps, and the type of that value.
template <class T>
struct StateKey {
    std::string_view name;
};

// Asking for a view's state under a name that holds another type: a fault of the view's code.
class StateTypeClash final : public std::logic_error {
public:
    StateTypeClash(const std::string& key, const std::type_info& held, const std::type_info& asked);
};

// Where the state of every view of one host lives, by the view's identity.
class StateStore final {
public:
    struct Entry {
        const std::type_info* type;
        std::shared_ptr<void> value;
        // Notes the change and asks the host for a render.
        std::shared_ptr<const std::function<void()>> invalidate;
    };

    explicit StateStore(std::shared_ptr<const std::function<void()>> invalidate) : invalidate_(std::move(invalidate)) {}

    template <class T>
    State<T> state(const std::string& key, T initial) {
        return stateMadeBy<T>(key, [&initial] { return std::move(initial); });
    }
    // The same, with the initial value made only when the state is created.
    template <class T, std::invocable<> MakeInitial>
    State<T> stateMadeBy(const std::string& key, const MakeInitial& makeInitial) {
        touched_.insert(key);
        auto found = entries_.find(key);
        if (found == entries_.end())
            found =
                entries_.emplace(key, Entry{&typeid(T), std::make_shared<T>(makeInitial()), invalidation(key)}).first;
        if (*found->second.type != typeid(T)) throw StateTypeClash(key, *found->second.type, typeid(T));
        return State<T>{std::static_pointer_cast<T>(found->second.value), found->second.invalidate};
    }

    // Takes the state written since the last render as this render's changes.
    void beginRender() {
        touched_.clear();
        changedBeforeRender_ = std::exchange(*changed_, {});
    }
    // Whether the state of a view within `path` was written before this render.
    bool changedWithin(std::string_view path) const;
    // Keeps the state of the views within `path`, whose nodes a render took over unbuilt.
    void touchWithin(std::string_view path);
    // Drops the state of views that the last render no longer showed.
    void endRender() {
        std::erase_if(entries_, [this](const auto& entry) { return !touched_.contains(entry.first); });
    }
    // The same, for a render that built only the views at `paths` and what they hold.
    void endRenderWithin(const std::vector<std::string>& paths);

private:
    std::shared_ptr<const std::function<void()>> invalidation(const std::string& key) const;

    std::weak_ptr<const std::function<void()>> invalidate_;
    std::map<std::string, Entry, std::less<>> entries_;
    std::set<std::string> touched_;
    // Outlives the store in the states views hold.
    std::shared_ptr<std::set<std::string, std::less<>>> changed_ =
        std::make_shared<std::set<std::string, std::less<>>>();
    std::set<std::string, std::less<>> changedBeforeRender_;
};

// What a composite view's body may use while it is built.
class BuildContext final {
public:
    // `watch` gives the time and keeps a test of whether a value worked out from it has changed.
    using ClockWatch = std::function<Clock::TimePoint(std::function<bool(Clock::TimePoint)> changedAt)>;

    BuildContext(const EnvironmentValues& environment, std::function<Clock::TimePoint()> now, ClockWatch watch,
                 StateStore& states, std::string identity)
        : environment_(environment),
          now_(std::move(now)),
          watch_(std::move(watch)),
          states_(states),
          identity_(std::move(identity)) {}

    const EnvironmentValues& environment() const { return environment_; }
    // The host clock's time of this render. The view is built again whenever the clock moves.
    Clock::TimePoint now() const { return now_(); }
    // A value worked out from the host clock's time by `compute`, which reads
    // nothing else that may change unannounced: the view is built again when
    // the clock moves only if the value would change.
    template <std::equality_comparable T, class Compute>
    T fromClock(Compute compute) const {
        auto value = std::make_shared<std::optional<T>>();
        const Clock::TimePoint now = watch_([compute, value](Clock::TimePoint at) { return compute(at) != **value; });
        *value = compute(now);
        return **value;
    }

    // The view's state under `key`, created with `initial` the first time the
    // view is shown and kept while the view stays in the tree. A key whose name
    // already holds another type in this view throws `StateTypeClash`.
    template <class T>
    State<T> state(StateKey<T> key, T initial) {
        return states_.state(identity_ + "#" + std::string(key.name), std::move(initial));
    }
    // The same, with the initial value made by `makeInitial` only the first
    // time: one read from the clock so is read once, not at every build.
    template <class T, std::invocable<> MakeInitial>
    requires(!std::convertible_to<MakeInitial, T>) State<T> state(StateKey<T> key, MakeInitial makeInitial) {
        return states_.stateMadeBy<T>(identity_ + "#" + std::string(key.name), makeInitial);
    }

private:
    const EnvironmentValues& environment_;
    std::function<Clock::TimePoint()> now_;
    ClockWatch watch_;
    StateStore& states_;
    std::string identity_;
};

}  // namespace tidewell::platform::ui
