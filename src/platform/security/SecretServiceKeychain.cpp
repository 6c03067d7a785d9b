/*
 * Implements the keychain over libsecret's synchronous calls: each operation connects to the
 * Secret Service, searches by the service and account attributes of one schema, then reads,
 * creates, replaces or deletes the items found. GLib errors become keychain statuses in one
 * function, which also disconnects when the service is gone so the next call reconnects. Locked
 * items are found by the search but never unlocked; operations that would need them return
 * errSecInteractionNotAllowed.
 */
#include "platform/security/SecretServiceKeychain.h"

#include "platform/foundation/GLibHandles.h"

#include <libsecret/secret.h>

#include <expected>
#include <memory>
#include <vector>

namespace tidewell::platform {
namespace {

// Deleters that let unique_ptr release the attribute table and the secret value with their library
// unref calls.
struct HashTableRelease {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueRelease {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

// Built once on first use; the attribute slots left unset stay zeroed, which ends the attribute
// list libsecret reads.
const SecretSchema* genericPasswordSchema() {
    static const SecretSchema schema = [] {
        SecretSchema built{};
        built.name = "com.tidewellworks.GenericPassword";
        built.flags = SECRET_SCHEMA_NONE;
        built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        built.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return &schema;
}

// The trailing nullptr ends the varargs list of name and value pairs.
std::unique_ptr<GHashTable, HashTableRelease> attributes(const GenericPasswordQuery& query) {
    return std::unique_ptr<GHashTable, HashTableRelease>{secret_attributes_build(
        genericPasswordSchema(), "service", query.service.c_str(), "account", query.account.c_str(), nullptr)};
}

// The size is passed explicitly, so zero bytes inside the data are kept rather than ending the
// secret.
std::unique_ptr<SecretValue, SecretValueRelease> secretValue(const Data& data) {
    return std::unique_ptr<SecretValue, SecretValueRelease>{
        secret_value_new(reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()), "text/plain")};
}

// Takes the error and maps it: locked to errSecInteractionNotAllowed, missing object to
// errSecItemNotFound, the four timeout or no-reply errors to errSecNoAnswer, and anything else, a
// null error included, to errSecNotAvailable.
KeychainStatus statusOf(GError* raw) {
    const GErrorPointer error{raw};
    if (g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) return errSecInteractionNotAllowed;
    if (g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT)) return errSecItemNotFound;
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
        g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY) ||
        g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
        g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT))
        return errSecNoAnswer;
    // The service went away or never ran: the next call connects afresh, so a
    // keyring started since is found, with a session of its own.
    secret_service_disconnect();
    return errSecNotAvailable;
}

// Opens a session so secrets can be transferred; on failure the error becomes a status.
std::expected<GObjectPointer<SecretService>, KeychainStatus> connectedService() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (service == nullptr) return std::unexpected(statusOf(error));
    return GObjectPointer<SecretService>{service};
}

// Every matching item, locked ones included: searching never unlocks.
struct Search {
    GObjectPointer<SecretService> service;
    std::vector<GObjectPointer<SecretItem>> items;

    // The pointer is borrowed from items and valid only while this Search lives.
    SecretItem* firstUnlocked() const {
        for (const auto& item : items) {
            if (!secret_item_get_locked(item.get())) return item.get();
        }
        return nullptr;
    }
};

std::expected<Search, KeychainStatus> search(const GenericPasswordQuery& query) {
    auto service = connectedService();
    if (!service) return std::unexpected(service.error());
    GError* error = nullptr;
    // SECRET_SEARCH_ALL returns every match rather than the first, and without the unlock flag no
    // item is unlocked.
    GList* found = secret_service_search_sync(service->get(), genericPasswordSchema(), attributes(query).get(),
                                              SECRET_SEARCH_ALL, nullptr, &error);
    if (error != nullptr) return std::unexpected(statusOf(error));
    // The connection is kept next to the items so it lives as long as they are used.
    Search result{std::move(*service), {}};
    for (GList* entry = found; entry != nullptr; entry = entry->next) {
        result.items.emplace_back(static_cast<SecretItem*>(entry->data));
    }
    // Only the list cells are freed here; each item pointer has passed to its GObjectPointer in
    // items.
    g_list_free(found);
    return result;
}

}  // namespace

KeychainCopyResult SecretServiceKeychain::copyMatching(const GenericPasswordQuery& query) {
    const auto found = search(query);
    if (!found) return {found.error(), std::nullopt};
    // An empty search is errSecItemNotFound rather than a failed search.
    if (found->items.empty()) return {errSecItemNotFound, std::nullopt};
    SecretItem* item = found->firstUnlocked();
    // Matches exist but every one is locked; unlocking would prompt the user, so it is refused.
    if (item == nullptr) return {errSecInteractionNotAllowed, std::nullopt};
    GError* error = nullptr;
    // A secret is loaded on demand, and get_secret returns nothing until this load succeeds.
    if (!secret_item_load_secret_sync(item, nullptr, &error)) return {statusOf(error), std::nullopt};
    const std::unique_ptr<SecretValue, SecretValueRelease> value{secret_item_get_secret(item)};
    // A successful load with no secret counts as success with no data.
    if (!value) return {errSecSuccess, std::nullopt};
    gsize length = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
    return {errSecSuccess, Data(bytes, bytes + length)};
}

KeychainStatus SecretServiceKeychain::add(const GenericPasswordQuery& query, const Data& data, KeychainAccessibility) {
    const auto found = search(query);
    if (!found) return found.error();
    // Any match, even a locked one, counts as a duplicate, so add never creates a second item for
    // the same query.
    if (!found->items.empty()) return errSecDuplicateItem;
    GError* error = nullptr;
    // A missing default alias gives null without an error, hence the separate null check below.
    const GObjectPointer<SecretCollection> collection{secret_collection_for_alias_sync(
        found->service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error)};
    if (error != nullptr) return statusOf(error);
    if (!collection) return errSecNoDefaultKeychain;
    // A locked collection refuses creation rather than prompting for its password.
    if (secret_collection_get_locked(collection.get())) return errSecInteractionNotAllowed;
    // The service name doubles as the item's label.
    const GObjectPointer<SecretItem> created{secret_item_create_sync(
        collection.get(), genericPasswordSchema(), attributes(query).get(), query.service.c_str(),
        secretValue(data).get(), SECRET_ITEM_CREATE_NONE, nullptr, &error)};
    if (error != nullptr) return statusOf(error);
    return errSecSuccess;
}

KeychainStatus SecretServiceKeychain::update(const GenericPasswordQuery& query, const Data& data) {
    const auto found = search(query);
    if (!found) return found.error();
    if (found->items.empty()) return errSecItemNotFound;
    SecretItem* item = found->firstUnlocked();
    if (item == nullptr) return errSecInteractionNotAllowed;
    GError* error = nullptr;
    if (!secret_item_set_secret_sync(item, secretValue(data).get(), nullptr, &error)) return statusOf(error);
    return errSecSuccess;
}

KeychainStatus SecretServiceKeychain::deleteItem(const GenericPasswordQuery& query) {
    const auto found = search(query);
    if (!found) return found.error();
    if (found->items.empty()) return errSecItemNotFound;
    // All or nothing: a locked copy would otherwise outlive a reported deletion.
    for (const auto& item : found->items) {
        if (secret_item_get_locked(item.get())) return errSecInteractionNotAllowed;
    }
    // Stops at the first failure, so items deleted before it stay deleted while the error is
    // reported.
    for (const auto& item : found->items) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(item.get(), nullptr, &error)) return statusOf(error);
    }
    return errSecSuccess;
}

}  // namespace tidewell::platform
