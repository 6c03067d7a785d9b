#pragma once

#include "platform/reactive/Subscriber.h"
#include "support/Inbox.h"
#include "sync/client/app/BlocklistRecord.h"
#include "sync/client/mobile/client_error.h"

#include <variant>

namespace tidewell::testing {

// What one subscriber of a live query of blocklists saw, from whichever thread.
struct BlocklistWatcher {
    using Event = std::variant<BlocklistRecord, sync::ClientError>;

    Inbox<Event> events;

    platform::Subscriber<BlocklistRecord, sync::ClientError> subscriber() {
        return {[this](const BlocklistRecord& list) { events.put(list); },
                [this](const platform::Completion<sync::ClientError>& completion) {
                    if (!completion.isFinished()) events.put(completion.error());
                }};
    }
};

}  // namespace tidewell::testing
