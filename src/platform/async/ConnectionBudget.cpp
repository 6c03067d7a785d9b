/*
 * Keeps a shared ledger: the unproven places in admission order and a count of proven ones. Each
 * Place holds only a weak reference to it, so a place that outlives the budget gives nothing back.
 * admit evicts the oldest waiting place at the unproven limit. prove moves a place from the list
 * into the count, and a place's destructor undoes whichever it holds.
 */
#include "platform/async/ConnectionBudget.h"

namespace tidewell::platform {

struct ConnectionBudget::Place::Ledger {
    Limits limits;
    std::list<Place*> waiting;  // oldest first
    std::size_t proven = 0;
};

ConnectionBudget::Place::Place(std::weak_ptr<Ledger> ledger, std::function<void()> evict)
    : ledger_(std::move(ledger)),
      evict_(std::move(evict)) {}

ConnectionBudget::Place::~Place() {
    const auto ledger = ledger_.lock();
    if (!ledger) return;
    if (waiting_) ledger->waiting.erase(position_);
    if (proven_) --ledger->proven;
}

ConnectionBudget::ConnectionBudget(Limits limits)
    : ledger_(std::make_shared<Place::Ledger>(Place::Ledger{limits, {}, 0})) {}

std::unique_ptr<ConnectionBudget::Place> ConnectionBudget::admit(std::function<void()> evict) {
    // Example: with unproven 8 and eight waiting, the oldest leaves before the new one joins, so
    // eight stay. With a limit of 0, the empty check still lets one wait.
    if (!ledger_->waiting.empty() && ledger_->waiting.size() >= ledger_->limits.unproven) {
        Place* oldest = ledger_->waiting.front();
        ledger_->waiting.pop_front();
        // Unlinked before evict runs, so a destructor it triggers does not erase it again. evict
        // is copied because that destructor frees the original.
        oldest->waiting_ = false;
        // Called last: closing may end the connection, and its place with it.
        if (const auto evictOldest = oldest->evict_) evictOldest();
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Place> place(new Place(ledger_, std::move(evict)));
    place->position_ = ledger_->waiting.insert(ledger_->waiting.end(), place.get());
    place->waiting_ = true;
    return place;
}

bool ConnectionBudget::prove(Place& place) {
    if (place.proven_) return true;
    // A refused place stays on the waiting list and can still be evicted.
    if (ledger_->proven >= ledger_->limits.proven) return false;
    if (place.waiting_) ledger_->waiting.erase(place.position_);
    place.waiting_ = false;
    place.proven_ = true;
    ++ledger_->proven;
    return true;
}

}  // namespace tidewell::platform
