#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>

namespace tidewell::platform {

// The places a local listener keeps for its connections. Up to `proven` go to
// peers that have shown who they are (the page's secret, a browser host's
// hello); beside them at most `unproven` wait to do so, and when all of those
// are taken the oldest waiting one is closed to make room. Silent peers thus
// only ever take each other's places. One thread uses it.
class ConnectionBudget final {
public:
    struct Limits {
        std::size_t unproven = 8;
        std::size_t proven = 32;
    };

    // A connection's place, given back when it goes.
    class Place final {
    public:
        ~Place();
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;

    private:
        friend class ConnectionBudget;
        struct Ledger;
        Place(std::weak_ptr<Ledger> ledger, std::function<void()> evict);

        std::weak_ptr<Ledger> ledger_;
        std::function<void()> evict_;
        bool proven_ = false;
        bool waiting_ = false;
        std::list<Place*>::iterator position_;
    };

    explicit ConnectionBudget(Limits limits);

    // A place for a new connection, which has not shown who it is yet;
    // `evict` closes it should a newer one need the place first.
    std::unique_ptr<Place> admit(std::function<void()> evict);
    // Counts the connection among the proven; false when their places are all
    // taken, and the caller refuses it.
    bool prove(Place& place);

private:
    std::shared_ptr<Place::Ledger> ledger_;
};

}  // namespace tidewell::platform
