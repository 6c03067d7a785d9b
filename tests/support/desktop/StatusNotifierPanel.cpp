/*
 * Plays the panel's side of the StatusNotifier protocol over a D-Bus connection of its own. A
 * watcher object records the service name of every RegisterStatusNotifierItem call, a signal
 * subscription counts each signal of items' interface by member name, and the panel owns the
 * watcher's well-known name. Object registration, signal subscription, name ownership and outgoing
 * calls are all started inside driver_.run. Whatever must be waited for, a name acquisition or a
 * call's reply, is awaited with runUntil, which pumps the main actor's context. Property reads,
 * clicks and scrolls all go through the private call.
 */
#include "support/desktop/StatusNotifierPanel.h"

#include <chrono>
#include <stdexcept>

namespace tidewell::testing {
namespace {

// The well-known name the panel owns while it is on the bus; leave gives it up.
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

// Declares the watcher's single method; only interfaces[0] of this node is registered.
constexpr const char* watcherIntrospection = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  </interface>
</node>)";

// Takes ownership of a non-null error, frees it, and returns a copy of its message.
std::string messageOf(GError* error) {
    const platform::GErrorPointer owned{error};
    return owned->message;
}

// An answer that may arrive after the caller gave up waiting.
struct Reply {
    // done turns true only in the reply callback; value stays null on failure, and error then
    // holds the message.
    bool done = false;
    platform::GVariantPointer value;
    std::string error;
};

}  // namespace

StatusNotifierPanel::StatusNotifierPanel(platform::MainActor& mainActor, const std::string& busAddress)
    : mainActor_(mainActor),
      driver_(mainActor) {
    GError* error = nullptr;
    // An explicit address is duplicated so that both branches yield a string that the one g_free
    // below releases.
    gchar* address = busAddress.empty() ? g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error)
                                        : g_strdup(busAddress.c_str());
    if (address == nullptr) throw std::runtime_error("no session bus: " + messageOf(error));
    // Authenticates as a client and treats the peer as a message bus, so the connection gets a
    // unique name and can own well-known names.
    connection_.reset(g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error));
    g_free(address);
    if (!connection_) throw std::runtime_error("cannot join the session bus: " + messageOf(error));

    driver_.run([&] {
        static const GDBusInterfaceVTable vtable{
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer self) {
                const gchar* service = nullptr;
                // "&s" borrows the string from parameters; emplace_back copies it before the call
                // returns.
                g_variant_get(parameters, "(&s)", &service);
                static_cast<StatusNotifierPanel*>(self)->registrations_.emplace_back(service);
                // The method has no out arguments, so the reply carries no value.
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr,
            nullptr,
            {}};
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcherIntrospection, nullptr);
        watcherObject_ = g_dbus_connection_register_object(connection_.get(), "/StatusNotifierWatcher",
                                                           node->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        // Matches any sender and any member of the item interface, but only at object path
        // /StatusNotifierItem. signals_[name] creates a zero entry on the first signal of a name,
        // then increments it.
        signalSubscription_ = g_dbus_connection_signal_subscribe(
            connection_.get(), nullptr, itemInterface, nullptr, "/StatusNotifierItem", nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GVariant*,
               gpointer self) { ++static_cast<StatusNotifierPanel*>(self)->signals_[name]; },
            this, nullptr);
    });
    // Returns only once the name is acquired, or throws after ten seconds.
    ownWatcherName();
}

StatusNotifierPanel::~StatusNotifierPanel() {
    // Tears down in reverse of setup. The subscription and the object go before the connection
    // closes, and the name is given up only if a leave has not already done so.
    g_dbus_connection_signal_unsubscribe(connection_.get(), signalSubscription_);
    g_dbus_connection_unregister_object(connection_.get(), watcherObject_);
    if (nameOwnership_ != 0) g_bus_unown_name(nameOwnership_);
    g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
}

void StatusNotifierPanel::ownWatcherName() {
    // Cleared first so that runUntil waits for this acquisition, not an earlier one.
    ownsName_ = false;
    driver_.run([&] {
        // Only an acquired callback is given; losing the name later does not clear ownsName_,
        // which only leave does.
        nameOwnership_ = g_bus_own_name_on_connection(
            connection_.get(), watcherName, G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, gpointer self) {
                static_cast<StatusNotifierPanel*>(self)->ownsName_ = true;
            },
            nullptr, this, nullptr);
    });
    runUntil([&] { return ownsName_; });
}

void StatusNotifierPanel::leave() {
    // Zeroing nameOwnership_ keeps the destructor from releasing the same ownership again.
    g_bus_unown_name(std::exchange(nameOwnership_, 0));
    ownsName_ = false;
}

void StatusNotifierPanel::returnToBus() {
    ownWatcherName();
}

void StatusNotifierPanel::runUntil(const std::function<bool()>& holds) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto& context = mainActor_.context();
    // holds is checked before every step, so a condition already true returns at once without
    // running the context.
    while (!holds()) {
        if (std::chrono::steady_clock::now() > giveUp) throw std::runtime_error("the panel waited in vain");
        context.restart();
        // Each round runs at most one handler and waits at most 100 ms, so the ten-second deadline
        // is checked about every 100 ms.
        context.run_one_for(std::chrono::milliseconds(100));
    }
}

platform::GVariantPointer StatusNotifierPanel::call(const std::string& item, const char* interface, const char* method,
                                                    GVariant* parameters) {
    // The Reply is shared between this frame and the callback. The callback receives a
    // heap-allocated copy of the shared pointer and deletes it when it runs, so a reply that
    // arrives after runUntil has thrown still writes into live memory.
    auto reply = std::make_shared<Reply>();
    driver_.run([&] {
        // parameters, a floating GVariant from g_variant_new, is consumed by the call. A timeout
        // of -1 selects the bus default.
        g_dbus_connection_call(
            connection_.get(), item.c_str(), "/StatusNotifierItem", interface, method, parameters, nullptr,
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
            [](GObject* connection, GAsyncResult* result, gpointer held) {
                const std::unique_ptr<std::shared_ptr<Reply>> box{static_cast<std::shared_ptr<Reply>*>(held)};
                GError* error = nullptr;
                (*box)->value.reset(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error));
                if (error != nullptr) (*box)->error = messageOf(error);
                (*box)->done = true;
            },
            new std::shared_ptr<Reply>(reply));
    });
    runUntil([&] { return reply->done; });
    // Reports failure with the method's name, for example "Get failed: " followed by the bus
    // error.
    if (!reply->value) throw std::runtime_error(method + std::string(" failed: ") + reply->error);
    return std::move(reply->value);
}

platform::GVariantPointer StatusNotifierPanel::property(const std::string& item, const std::string& name) {
    // Properties.Get replies with a (v) tuple holding the value in a variant.
    const auto reply =
        call(item, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", itemInterface, name.c_str()));
    GVariant* boxed = nullptr;
    // "(v)" hands out a new reference to the inner value, which the returned pointer takes over;
    // the outer reply is released on return.
    g_variant_get(reply.get(), "(v)", &boxed);
    return platform::GVariantPointer{boxed};
}

std::string StatusNotifierPanel::stringProperty(const std::string& item, const std::string& name) {
    // The property must hold a string ("s") for this read.
    return g_variant_get_string(property(item, name).get(), nullptr);
}

bool StatusNotifierPanel::booleanProperty(const std::string& item, const std::string& name) {
    return g_variant_get_boolean(property(item, name).get()) != FALSE;
}

std::string StatusNotifierPanel::toolTipTitle(const std::string& item) {
    const auto toolTip = property(item, "ToolTip");
    const gchar* title = nullptr;
    // ToolTip is (icon name, icon pixmaps, title, description). Only the title is taken, borrowed
    // from toolTip and copied into the returned std::string before toolTip is released.
    g_variant_get(toolTip.get(), "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, nullptr);
    return title;
}

bool StatusNotifierPanel::reaches(const std::string& item) {
    // Any runtime_error counts as unreachable. That covers a failed Get and also runUntil giving
    // up after ten seconds.
    try {
        property(item, "Id");
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void StatusNotifierPanel::click(const std::string& item, const std::string& method) {
    // Activation methods take x and y; the panel always sends 0, 0.
    call(item, itemInterface, method.c_str(), g_variant_new("(ii)", 0, 0));
}

void StatusNotifierPanel::scroll(const std::string& item) {
    // Sends a vertical scroll with a delta of 120.
    call(item, itemInterface, "Scroll", g_variant_new("(is)", 120, "vertical"));
}

int StatusNotifierPanel::signalCount(const std::string& name) const {
    // find is used instead of operator[] so that a const query for a name never received inserts
    // nothing and yields 0.
    const auto found = signals_.find(name);
    return found == signals_.end() ? 0 : found->second;
}

}  // namespace tidewell::testing
