/*
 * Tracks each mutation and action from tracking until its result is handed over on a one-shot made
 * for it. record_response stores the server's answer and either releases it at once or holds it
 * until release_completed sees a transition that reaches its timestamp. fail_unanswered ends the
 * requests that never got a response, and restart drops the ones nobody waits for and returns the
 * rest to send again. Every result leaves through release, which erases the entry before sending.
 */
#include "sync/client/base_client/request_manager.h"

#include "sync/client/convex_log.h"
#include "sync/client/internal_fault.h"
#include "sync/protocol/Diagnostic.h"

#include <algorithm>
#include <utility>

namespace tidewell::sync {

namespace {

std::string request_id_text(RequestId request_id) {
    return fmt::format("RequestId({})", request_id);
}

}  // namespace

platform::OneShotReceiver<FunctionResult> RequestManager::track(ClientMessage message, RequestId request_id,
                                                                RequestKind kind) {
    auto [sender, receiver] = platform::makeOneShot<FunctionResult>(executor_);
    requests_.insert_or_assign(request_id,
                               Request{std::nullopt, std::nullopt, std::move(message), kind, false, std::move(sender)});
    return std::move(receiver);
}

std::optional<std::string> RequestManager::record_response(RequestId request_id, RequestKind kind,
                                                           FunctionResult result,
                                                           std::optional<Timestamp> response_ts) {
    const auto found = requests_.find(request_id);
    if (found == requests_.end()) return "Invalid request id from server";
    auto& request = found->second;
    if (request.kind != kind) return "Mismatched request type from server";

    // Actions and ErrorMessage results go out at once; any other mutation result waits for a
    // transition.
    const bool release_now = kind == RequestKind::action || std::holds_alternative<ErrorMessage>(result);
    request.result = std::move(result);
    request.response_ts = response_ts;
    request.received = true;
    if (release_now) release(request_id);
    return std::nullopt;
}

void RequestManager::release_completed(Timestamp transition_ts) {
    std::vector<RequestId> due;
    for (const auto& [request_id, request] : requests_) {
        if (!request.received) continue;
        // A response without a timestamp is due at the next transition; one at timestamp 10 waits
        // through a transition at 9 and goes out at one of 10 or later.
        if (request.response_ts && *request.response_ts > transition_ts) continue;
        due.push_back(request_id);
    }
    // Ids are gathered first because release erases from requests_, which would invalidate the
    // loop's iterator.
    for (const RequestId request_id : due) release(request_id);
}

void RequestManager::release(RequestId request_id) {
    const auto found = requests_.find(request_id);
    if (found == requests_.end()) throw InternalFault("INTERNAL BUG: request_id must be present");
    // The entry is erased before the result is sent, so it is gone even when the receiver was
    // dropped; that case is only logged.
    auto request = std::move(found->second);
    requests_.erase(found);
    if (!request.result) throw InternalFault("INTERNAL BUG: Value missing on completed request");

    auto sent = std::move(request.result_sender).send(std::move(*request.result));
    if (!sent) {
        convex_log().info("Request {} completed with result {}, but result receiver was dropped",
                          request_id_text(request_id), sent.error());
    }
}

void RequestManager::fail_unanswered(const ErrorMessage& failure) {
    std::vector<RequestId> unanswered;
    for (auto& [request_id, request] : requests_) {
        // Requests already answered but held for a transition keep their own result and stay
        // tracked.
        if (request.received) continue;
        request.result = failure;
        unanswered.push_back(request_id);
    }
    for (const RequestId request_id : unanswered) release(request_id);
}

std::vector<ClientMessage> RequestManager::restart() {
    for (auto request = requests_.begin(); request != requests_.end();) {
        // A closed sender means the receiving side is gone; erase returns the next iterator so the
        // walk goes on.
        if (request->second.result_sender.isClosed()) {
            convex_log().info("Request {} is not sent again: its caller is no longer waiting",
                              request_id_text(request->first));
            request = requests_.erase(request);
        } else {
            ++request;
        }
    }

    std::vector<const Request*> order;
    order.reserve(requests_.size());
    for (const auto& entry : requests_) order.push_back(&entry.second);
    // Stable over request id order; absent timestamps after every present one.
    std::stable_sort(order.begin(), order.end(), [](const Request* first, const Request* second) {
        // Present timestamps come before absent ones, and later before earlier; absent pairs
        // compare equal and keep id order. Requests 1, 2, 3 with timestamps 5, none, 9 become 3,
        // 1, 2.
        if (!first->response_ts || !second->response_ts) return first->response_ts.has_value() && !second->response_ts;
        return *first->response_ts > *second->response_ts;
    });

    std::vector<ClientMessage> messages;
    messages.reserve(order.size());
    for (const Request* request : order) messages.push_back(request->message);
    return messages;
}

}  // namespace tidewell::sync
