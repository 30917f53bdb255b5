#pragma once
// Owning pointer for GObject instances.
#include <glib-object.h>

#include <memory>

namespace tolvane::shell {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace tolvane::shell
