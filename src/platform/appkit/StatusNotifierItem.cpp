/*
 * Publishes the application's tray item on a D-Bus bus and keeps it in step with a
 * StatusNotifierAppearance. start makes a shared State and calls connect, which finds the session
 * bus address when none is given and opens the connection asynchronously. attach then exports the
 * object, owns a per-instance bus name, and, once the name is held, watches for the watcher so it
 * can register with each one that appears. Property reads answer from the current appearance, show
 * emits a change signal only for fields that differ, and panel clicks are answered at once and
 * passed to the owner's callbacks on the main actor. Every failure goes through becomeUnavailable,
 * which logs once and detaches.
 */
#include "platform/appkit/StatusNotifierItem.h"

#include "platform/appkit/GLibMainContextDriver.h"
#include "platform/foundation/GLibHandles.h"

#include <fmt/format.h>
#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <string_view>
#include <utility>

namespace tidewell::platform {
namespace {

// Fixed object path: registration, every emitted signal and the watcher's later calls all use it.
constexpr const char* objectPath = "/StatusNotifierItem";
constexpr const char* itemInterface = "org.kde.StatusNotifierItem";
constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";

// Hosts read every property with GetAll, so the ones this item leaves empty
// are declared too. No Menu: right clicks come as ContextMenu calls.
constexpr const char* introspection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="XAyatanaLabel" type="s" access="read"/>
    <property name="XAyatanaLabelGuide" type="s" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="XAyatanaNewLabel"><arg name="label" type="s"/><arg name="guide" type="s"/></signal>
  </interface>
</node>)xml";

// Parsed once per process: the lambda keeps its own reference to the interface info and drops the
// node, and the result is never freed, so every registration shares it.
GDBusInterfaceInfo* interfaceInfo() {
    static GDBusInterfaceInfo* const info = [] {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
        GDBusInterfaceInfo* found = g_dbus_interface_info_ref(g_dbus_node_info_lookup_interface(node, itemInterface));
        g_dbus_node_info_unref(node);
        return found;
    }();
    return info;
}

// A new, floating, empty a(iiay) array: the caller hands it straight to GLib, either as a property
// value or through "@" in g_variant_new.
GVariant* noPixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// The process id keeps names distinct across processes, and the counter, starting at 1, keeps them
// distinct within one; the second item of process 4242 is named
// "org.kde.StatusNotifierItem-4242-2". The counter is atomic so items started at the same moment
// still get different numbers.
std::string nextBusName() {
    static std::atomic<int> instances{0};
    return fmt::format("org.kde.StatusNotifierItem-{}-{}", getpid(), ++instances);
}

// Takes the GError into a GErrorPointer and returns its message, or "unknown error" when the
// failing call set none.
std::string describe(GError* raw) {
    const GErrorPointer error{raw};
    return error ? error->message : "unknown error";
}

}  // namespace

// Owned through a shared_ptr so that asynchronous callbacks can check through a weak_ptr whether
// it still exists; synchronous GLib callbacks get a raw this instead, which detach unhooks before
// the object goes.
class StatusNotifierItem::State : public std::enable_shared_from_this<State> {
public:
    State(MainActor& mainActor, Options options, StatusNotifierAppearance appearance, Logger logger)
        : driver_(mainActor),
          mainActor_(mainActor),
          options_(std::move(options)),
          appearance_(std::move(appearance)),
          logger_(std::move(logger)) {}

    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // Unhooks every GLib callback that holds the raw this before the members are destroyed.
    ~State() { detach(); }

    // Must run once, right after the State is placed in its shared_ptr, because holdWeakly relies
    // on weak_from_this. If the session address cannot be found, the item becomes unavailable
    // without ever opening a connection.
    void connect(StatusNotifierItem* owner) {
        owner_ = owner;
        std::string address = options_.busAddress;
        if (address.empty()) {
            GError* error = nullptr;
            gchar* sessionAddress = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
            if (sessionAddress == nullptr) return becomeUnavailable(describe(error));
            address = sessionAddress;
            g_free(sessionAddress);
        }
        // The message-bus flag makes GLib perform the bus handshake, without which the connection
        // could not own a bus name; the result arrives in connected.
        driver_.run([&] {
            g_dbus_connection_new_for_address(
                address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, cancellable_.get(), &State::connected, holdWeakly());
        });
    }

    // The owner is going away: nothing reaches it any more.
    void release() {
        // With owner_ cleared, actions already posted by methodCalled return without calling
        // anything; cancelling makes pending connect and register calls finish with an error.
        owner_ = nullptr;
        g_cancellable_cancel(cancellable_.get());
    }

    void show(StatusNotifierAppearance next) {
        // The old appearance is kept only to compare against; show never waits for the panel.
        const StatusNotifierAppearance previous = std::exchange(appearance_, std::move(next));
        // No panel listens while no watcher is on the bus, and the next one
        // reads every property once the item registers with it: a countdown
        // then sends nothing each second.
        if (registration_ == 0 || !watched_) return;
        // NewTitle, NewIcon and NewToolTip only ask the panel to read the property again; only the
        // label signal carries the new values.
        if (appearance_.title != previous.title) emit("NewTitle", nullptr);
        if (appearance_.iconName != previous.iconName) emit("NewIcon", nullptr);
        if (appearance_.toolTip != previous.toolTip) emit("NewToolTip", nullptr);
        if (appearance_.label != previous.label || appearance_.labelGuide != previous.labelGuide)
            emit("XAyatanaNewLabel", g_variant_new("(ss)", appearance_.label.c_str(), appearance_.labelGuide.c_str()));
    }

    const StatusNotifierAppearance& appearance() const { return appearance_; }
    bool available() const { return available_; }
    const std::string& busName() const { return busName_; }

private:
    using WeakState = std::weak_ptr<State>;

    // Async GLib calls always report back, even cancelled ones, and may do so
    // after the item is gone: they hold it weakly.
    gpointer holdWeakly() { return new WeakState(weak_from_this()); }
    // Frees the heap weak_ptr in every case, so each holdWeakly must be matched by exactly one
    // takeHold; the result is null once the State is gone.
    static std::shared_ptr<State> takeHold(gpointer held) {
        const std::unique_ptr<WeakState> weak{static_cast<WeakState*>(held)};
        return weak->lock();
    }

    // The finish call runs before takeHold so the GError is always dealt with: describe consumes
    // it when the State is alive, g_clear_error otherwise.
    static void connected(GObject*, GAsyncResult* result, gpointer held) {
        GError* error = nullptr;
        GObjectPointer<GDBusConnection> connection{g_dbus_connection_new_for_address_finish(result, &error)};
        const auto self = takeHold(held);
        if (!connection) {
            if (self) return self->becomeUnavailable(describe(error));
            return g_clear_error(&error);
        }
        // The connection opened after the item was gone: it is closed here and then released as
        // the pointer leaves scope.
        if (!self) return void(g_dbus_connection_close(connection.get(), nullptr, nullptr, nullptr));
        self->attach(std::move(connection));
    }

    // The connection is stored first because every later step needs it and detach closes it. The
    // vtable is static because GLib keeps using it for as long as the object stays registered.
    // With DO_NOT_QUEUE, a name already taken ends in nameLost instead of a wait.
    void attach(GObjectPointer<GDBusConnection> connection) {
        connection_ = std::move(connection);
        closedHandler_ = g_signal_connect(connection_.get(), "closed", G_CALLBACK(&State::closed), this);
        static const GDBusInterfaceVTable vtable{&State::methodCalled, &State::propertyRead, nullptr, {}};
        GError* error = nullptr;
        registration_ = g_dbus_connection_register_object(connection_.get(), objectPath, interfaceInfo(), &vtable, this,
                                                          nullptr, &error);
        if (registration_ == 0) return becomeUnavailable(describe(error));
        nameOwnership_ =
            g_bus_own_name_on_connection(connection_.get(), busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                         &State::nameAcquired, &State::nameLost, this, nullptr);
    }

    // Runs on any close, whether it is asked for or comes from the bus; becomeUnavailable ignores
    // every call after the first.
    static void closed(GDBusConnection*, gboolean, GError*, gpointer self) {
        static_cast<State*>(self)->becomeUnavailable("the session bus went away");
    }

    // The watcher is looked for only once the name is held, so the name the watcher is given is
    // already ours.
    static void nameAcquired(GDBusConnection* connection, const gchar*, gpointer self) {
        static_cast<State*>(self)->watcherWatch_ =
            g_bus_watch_name_on_connection(connection, watcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           &State::watcherAppeared, &State::watcherVanished, self, nullptr);
    }

    // GLib also calls this when the name could not be had at all, which DO_NOT_QUEUE turns into an
    // immediate refusal.
    static void nameLost(GDBusConnection*, const gchar* name, gpointer self) {
        static_cast<State*>(self)->becomeUnavailable(fmt::format("the bus name {} was refused", name));
    }

    // Each watcher that appears, a restarted panel included, learns of the item.
    static void watcherAppeared(GDBusConnection* connection, const gchar*, const gchar*, gpointer raw) {
        // watched_ lets show emit signals again. Each appearance, a panel restart included, sends
        // a new registration call holding its own weak reference.
        auto* self = static_cast<State*>(raw);
        self->watched_ = true;
        g_dbus_connection_call(connection, watcherName, "/StatusNotifierWatcher", watcherName,
                               "RegisterStatusNotifierItem", g_variant_new("(s)", self->busName_.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, self->cancellable_.get(), &State::registered,
                               self->holdWeakly());
    }

    // Until the next watcher appears, show only stores the appearance; the new watcher reads every
    // property when the item registers.
    static void watcherVanished(GDBusConnection*, const gchar*, gpointer raw) {
        auto* self = static_cast<State*>(raw);
        self->watched_ = false;
        self->logger_.debug("The panel's status item watcher went away");
    }

    // A refused registration is only logged: the item stays available and tries again when a
    // watcher next appears.
    static void registered(GObject* connection, GAsyncResult* result, gpointer held) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error);
        const auto self = takeHold(held);
        if (reply != nullptr) {
            g_variant_unref(reply);
            if (self) self->logger_.debug("The status item is registered with the panel");
            return;
        }
        const std::string reason = describe(error);
        if (self) self->logger_.error("The panel did not take the status item: {}", Public{reason});
    }

    // The empty reply goes out before anything else so the panel never waits for the application.
    // Scroll and any other method are answered the same way but start nothing.
    static void methodCalled(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                             GDBusMethodInvocation* invocation, gpointer raw) {
        g_dbus_method_invocation_return_value(invocation, nullptr);
        // Maps each method name to a member pointer to one of the owner's std::function fields, so
        // one posting step serves every action.
        static const std::map<std::string_view, std::function<void()> StatusNotifierItem::*> actions{
            {"Activate", &StatusNotifierItem::onActivate},
            {"SecondaryActivate", &StatusNotifierItem::onSecondaryActivate},
            {"ContextMenu", &StatusNotifierItem::onContextMenu},
        };
        const auto action = actions.find(method);
        if (action == actions.end()) return;
        auto* self = static_cast<State*>(raw);
        // The member is looked up only when the posted task runs, after checking that both the
        // State and its owner still exist; an empty callback is skipped.
        self->mainActor_.post([weak = self->weak_from_this(), member = action->second] {
            const auto alive = weak.lock();
            if (!alive || alive->owner_ == nullptr) return;
            if (const auto& callback = alive->owner_->*member) callback();
        });
    }

    // Every value is a new floating GVariant that GLib takes over. Fields the appearance does not
    // model get fixed answers, such as Status "Active" and WindowId 0, and a name not in the list
    // gets an UnknownProperty error with a null result.
    static GVariant* propertyRead(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                  GError** error, gpointer raw) {
        const auto& self = *static_cast<State*>(raw);
        const StatusNotifierAppearance& shown = self.appearance_;
        const std::string_view name = property;
        if (name == "Category") return g_variant_new_string("ApplicationStatus");
        if (name == "Id") return g_variant_new_string(self.options_.id.c_str());
        if (name == "Title") return g_variant_new_string(shown.title.c_str());
        if (name == "Status") return g_variant_new_string("Active");
        if (name == "WindowId") return g_variant_new_int32(0);
        if (name == "IconThemePath") return g_variant_new_string(self.options_.iconThemePath.c_str());
        if (name == "IconName") return g_variant_new_string(shown.iconName.c_str());
        if (name == "OverlayIconName" || name == "AttentionIconName" || name == "AttentionMovieName")
            return g_variant_new_string("");
        if (name == "IconPixmap" || name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return noPixmaps();
        // The tool tip's icon name and description are empty and it has no pixmaps; only its title
        // carries the text.
        if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", noPixmaps(), shown.toolTip.c_str(), "");
        if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (name == "XAyatanaLabel") return g_variant_new_string(shown.label.c_str());
        if (name == "XAyatanaLabelGuide") return g_variant_new_string(shown.labelGuide.c_str());
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
        return nullptr;
    }

    // A null destination broadcasts the signal to every listener. A failed emit is only logged and
    // leaves the item available.
    void emit(const char* signal, GVariant* parameters) {
        GError* error = nullptr;
        if (!g_dbus_connection_emit_signal(connection_.get(), nullptr, objectPath, itemInterface, signal, parameters,
                                           &error))
            logger_.error("The status item could not tell the panel of a change: {}", Public{describe(error)});
    }

    // Said once: the page's strip still shows the status.
    void becomeUnavailable(const std::string& reason) {
        // The flag makes this run once, and detach sets registration_ to 0, so later shows return
        // before emitting.
        if (!available_) return;
        available_ = false;
        logger_.notice(
            "The desktop panel's status item is unavailable ({}); the strip at the top of Tidewell's page "
            "stands in for it",
            Public{reason});
        detach();
    }

    // The closed handler is disconnected before the connection is closed, so the close at the end
    // cannot call becomeUnavailable again. Each id is cleared as it is released, so a second call,
    // such as the destructor's after becomeUnavailable, does nothing.
    void detach() {
        if (closedHandler_ != 0) g_signal_handler_disconnect(connection_.get(), std::exchange(closedHandler_, 0));
        if (registration_ != 0) g_dbus_connection_unregister_object(connection_.get(), std::exchange(registration_, 0));
        if (watcherWatch_ != 0) g_bus_unwatch_name(std::exchange(watcherWatch_, 0));
        if (nameOwnership_ != 0) g_bus_unown_name(std::exchange(nameOwnership_, 0));
        if (connection_) g_dbus_connection_close(connection_.get(), nullptr, nullptr, nullptr);
        connection_.reset();
    }

    // As the first member it is constructed first and destroyed after every other member.
    GLibMainContextDriver driver_;
    MainActor& mainActor_;
    Options options_;
    StatusNotifierAppearance appearance_;
    Logger logger_;
    // Fixed when the State is built and reused by every registration with a watcher.
    std::string busName_ = nextBusName();
    StatusNotifierItem* owner_ = nullptr;
    bool available_ = true;
    bool watched_ = false;
    // One cancellable serves every asynchronous call, so a single cancel in release reaches them
    // all.
    GObjectPointer<GCancellable> cancellable_{g_cancellable_new()};
    GObjectPointer<GDBusConnection> connection_;
    // GLib handler and ids; 0 means none is held, which detach relies on.
    gulong closedHandler_ = 0;
    guint registration_ = 0;
    guint nameOwnership_ = 0;
    guint watcherWatch_ = 0;
};

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::start(MainActor& mainActor, Options options,
                                                              StatusNotifierAppearance appearance, Logger logger) {
    // Built with new because the constructor is private, and with make_shared because connect
    // needs weak_from_this to work already.
    std::unique_ptr<StatusNotifierItem> item{new StatusNotifierItem(
        std::make_shared<State>(mainActor, std::move(options), std::move(appearance), std::move(logger)))};
    item->state_->connect(item.get());
    return item;
}

StatusNotifierItem::StatusNotifierItem(std::shared_ptr<State> state) : state_(std::move(state)) {}

// After release, state_ drops its reference; the State outlives the item only while a callback
// holds a lock on it.
StatusNotifierItem::~StatusNotifierItem() {
    state_->release();
}

// Forwarded to State, which decides what the panel must be told.
void StatusNotifierItem::show(StatusNotifierAppearance appearance) {
    state_->show(std::move(appearance));
}

const StatusNotifierAppearance& StatusNotifierItem::appearance() const {
    return state_->appearance();
}

bool StatusNotifierItem::available() const {
    return state_->available();
}

const std::string& StatusNotifierItem::busName() const {
    return state_->busName();
}

}  // namespace tidewell::platform
