#pragma once

#include "platform/async/OneShot.h"
#include "sync/client/request_kind.h"
#include "sync/protocol/ClientMessage.h"
#include "sync/protocol/FunctionResult.h"
#include "sync/protocol/Timestamp.h"

#include <boost/asio/any_io_executor.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tidewell::sync {

// The mutations and actions sent and not yet answered to their callers: each
// with the message to send again after a reconnect, the server's response
// once it has come, and where its result goes.
//
// A mutation's value or application error is held until a transition reaches
// the response's timestamp, so that the caller's next read already sees the
// mutation's writes; without a timestamp, the next transition releases it.
// Everything else is released when the response arrives.
class RequestManager final {
public:
    // One-shots for results are made on `executor`.
    explicit RequestManager(boost::asio::any_io_executor executor) : executor_(std::move(executor)) {}

    // Starts tracking a request; an entry under the same id is dropped, and
    // its caller sees the channel close.
    platform::OneShotReceiver<FunctionResult> track(ClientMessage message, RequestId request_id, RequestKind kind);

    // The error text, when the server answered a request it was not sent or
    // answered it as the other kind.
    std::optional<std::string> record_response(RequestId request_id, RequestKind kind, FunctionResult result,
                                               std::optional<Timestamp> response_ts);

    // After an accepted transition ending at `transition_ts`: hands out, in
    // ascending request order, every held result that is now due.
    void release_completed(Timestamp transition_ts);

    // Answers every request the server has not responded to with `failure`;
    // they are not sent again.
    void fail_unanswered(const ErrorMessage& failure);

    // The messages to send again on a new connection: responded first, latest
    // response first, then the rest by request id. A request whose caller is
    // no longer waiting (it was answered with a failure, or gave up) is
    // forgotten instead: sending it again would run it behind the caller's back.
    std::vector<ClientMessage> restart();

private:
    struct Request {
        std::optional<Timestamp> response_ts;
        std::optional<FunctionResult> result;
        ClientMessage message;
        RequestKind kind;
        bool received = false;
        platform::OneShotSender<FunctionResult> result_sender;
    };

    void release(RequestId request_id);

    boost::asio::any_io_executor executor_;
    std::map<RequestId, Request> requests_;
};

}  // namespace tidewell::sync
