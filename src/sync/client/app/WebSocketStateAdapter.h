#pragma once

#include "platform/reactive/PassthroughSubject.h"
#include "sync/client/mobile/callbacks.h"
#include "sync/client/sync/web_socket_manager.h"

namespace tidewell::sync {

// Relays the core's connection states; a subscriber sees only later ones.
class WebSocketStateAdapter final : public WebSocketStateSubscriber {
public:
    void on_state_change(WebSocketState state) override { subject.send(state); }

    platform::PassthroughSubject<WebSocketState> subject;
};

}  // namespace tidewell::sync
