/*
 * Deleters for unique_ptr handles: each releases its one GObject or GVariant reference, or frees
 * its GError, when the handle is destroyed or reset.
 */
#pragma once

#include <glib-object.h>

#include <memory>

namespace tidewell::platform {

// Owning handles for the GLib objects the desktop integrations hold.
struct GObjectRelease {
    // g_object_unref takes a gpointer, so this one deleter serves every GObject type.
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
