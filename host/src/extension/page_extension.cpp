// The page's extension in the web process: it holds the texts the host
// hands over (handover.hpp) and gives each to the page's script once, read
// straight from the memory file into a Uint8Array.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "extension/handover.hpp"

namespace {

using namespace tolvane;

struct Waiting {
  int fd = -1;
  guint64 size = 0;
};

// Texts handed over and not yet taken, by token.
std::map<guint64, Waiting> g_waiting;

void drop_waiting() {
  for (auto& [token, w] : g_waiting) close(w.fd);
  g_waiting.clear();
}

gboolean on_message(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), handover::kTextMessage) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  bool held = false;
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE("(tt)")) && fds && g_unix_fd_list_get_length(fds) == 1) {
    guint64 token = 0, size = 0;
    g_variant_get(params, "(tt)", &token, &size);
    const int fd = g_unix_fd_list_get(fds, 0, nullptr);
    struct stat st {};
    held = fd >= 0 && size > 0 && fstat(fd, &st) == 0 && static_cast<guint64>(st.st_size) == size;
    if (held) {
      auto [it, fresh] = g_waiting.try_emplace(token, Waiting{fd, size});
      if (!fresh) {
        close(it->second.fd);
        it->second = {fd, size};
      }
    } else if (fd >= 0) {
      close(fd);
    }
  }
  webkit_user_message_send_reply(message, webkit_user_message_new(handover::kTextMessage, g_variant_new_boolean(held)));
  return TRUE;
}

// The whole file into the array's own memory. (JavaScriptCore refuses an
// array over memory it did not allocate in this process, so the mapped file
// cannot be lent to the page as it is: one copy, at memory speed.)
bool read_into(int fd, guint8* data, guint64 size) {
  guint64 done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<guint64>(n);
  }
  return true;
}

// take(token): the text's bytes as a Uint8Array, once; null for a token
// with no text.
JSCValue* take(double token, gpointer) {
  JSCContext* context = jsc_context_get_current();
  const auto it = token >= 0 ? g_waiting.find(static_cast<guint64>(token)) : g_waiting.end();
  if (it == g_waiting.end()) return jsc_value_new_null(context);
  const Waiting w = it->second;
  g_waiting.erase(it);
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, w.size);
  gsize length = 0;
  auto* data = static_cast<guint8*>(jsc_value_typed_array_get_data(array, &length));
  const bool whole = data && length == w.size && read_into(w.fd, data, w.size);
  close(w.fd);
  if (whole) return array;
  g_object_unref(array);
  return jsc_value_new_null(context);
}

void on_window_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  // A new document: what the last one did not take is of no use to it.
  drop_waiting();
  const char* uri = webkit_frame_get_uri(frame);
  constexpr const char kOrigin[] = "tolvane://app/";
  if (!uri || std::strncmp(uri, kOrigin, sizeof kOrigin - 1) != 0) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* object = jsc_value_new_object(context, nullptr, nullptr);
  JSCValue* fn =
      jsc_value_new_function(context, "take", G_CALLBACK(take), nullptr, nullptr, JSC_TYPE_VALUE, 1, G_TYPE_DOUBLE);
  jsc_value_object_define_property_data(object, "take", JSC_VALUE_PROPERTY_ENUMERABLE, fn);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(global, handover::kPageObject, JSC_VALUE_PROPERTY_ENUMERABLE, object);
  g_object_unref(global);
  g_object_unref(fn);
  g_object_unref(object);
  g_object_unref(context);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_cleared), nullptr);
}
