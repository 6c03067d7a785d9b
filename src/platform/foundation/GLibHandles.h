#pragma once

#include <glib-object.h>

#include <memory>

namespace tidewell::platform {

// Owning handles for GLib objects. Header only: the targets that include it
// link GLib themselves (the keychain, the panel's status item).
struct GObjectRelease {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GVariantRelease {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct GErrorRelease {
    void operator()(GError* error) const { g_error_free(error); }
};

template <class T>
using GObjectPointer = std::unique_ptr<T, GObjectRelease>;
using GVariantPointer = std::unique_ptr<GVariant, GVariantRelease>;
using GErrorPointer = std::unique_ptr<GError, GErrorRelease>;

}  // namespace tidewell::platform
