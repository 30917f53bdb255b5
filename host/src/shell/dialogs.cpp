#include "shell/dialogs.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tolvane::shell {
namespace {

using bridge::Json;

std::string str_or(const Json& args, const char* key, const char* fallback) {
  return args.contains(key) && args[key].is_string() ? args[key].get<std::string>() : std::string(fallback);
}

GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// A message dialog whose buttons answer with their index; closing the box
// (Escape, the window's close button) answers with -1.
GtkWidget* message_dialog(GtkWindow* parent, const Json& args, GtkMessageType type) {
  const std::string title = str_or(args, "title", "Tolvane");
  const std::string message = str_or(args, "message", "");
  GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                             GTK_BUTTONS_NONE, "%s", title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  return dialog;
}

struct Pending {
  bridge::Reply reply;
  std::string op;
  int button_count = 0;
};

void on_message_response(GtkDialog* dialog, int response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (pending->op == "dialog.message") {
    pending->reply(response >= 0 ? Json(response) : Json(nullptr));
  } else {
    pending->reply(Json(response == GTK_RESPONSE_OK));
  }
}

void show_message(GtkWindow* parent, const std::string& op, const Json& args, bridge::Reply reply) {
  GtkWidget* dialog = message_dialog(parent, args, message_type(str_or(args, "kind", "info")));
  auto* pending = new Pending{std::move(reply), op};
  if (op == "dialog.message") {
    std::vector<std::string> buttons;
    if (args.contains("buttons"))
      for (const auto& b : args["buttons"])
        if (b.is_string()) buttons.push_back(b.get<std::string>());
    if (buttons.empty()) buttons.push_back("OK");
    for (size_t i = 0; i < buttons.size(); ++i)
      gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i].c_str(), static_cast<int>(i));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  } else {
    const bool ask = op == "dialog.ask";
    const std::string cancel = str_or(args, "cancelLabel", ask ? "No" : "Cancel");
    const std::string ok = str_or(args, "okLabel", ask ? "Yes" : "OK");
    gtk_dialog_add_button(GTK_DIALOG(dialog), cancel.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), ok.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
  gtk_widget_show_all(dialog);
}

void add_filters(GtkFileChooser* chooser, const Json& args) {
  if (!args.contains("filters") || !args["filters"].is_array()) return;
  for (const auto& f : args["filters"]) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, str_or(f, "name", "Files").c_str());
    if (f.contains("extensions") && f["extensions"].is_array()) {
      for (const auto& e : f["extensions"]) {
        if (!e.is_string()) continue;
        const std::string ext = e.get<std::string>();
        // Match the extension in any letter case, as file managers do.
        std::string pattern = "*.";
        for (char c : ext) {
          if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += g_ascii_tolower(c);
            pattern += g_ascii_toupper(c);
            pattern += ']';
          } else {
            pattern += c;
          }
        }
        gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : pattern.c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

struct PendingChooser {
  bridge::Reply reply;
  bool multiple;
};

void on_chooser_response(GtkNativeDialog* native, int response, gpointer data) {
  std::unique_ptr<PendingChooser> pending(static_cast<PendingChooser*>(data));
  Json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    Json list = Json::array();
    for (GSList* l = files; l; l = l->next) {
      gchar* name = static_cast<gchar*>(l->data);
      g_autofree gchar* text = g_filename_display_name(name);
      list.push_back(std::string(text));
    }
    g_slist_free_full(files, g_free);
    if (!list.empty()) result = pending->multiple ? list : list[0];
  }
  g_object_unref(native);
  pending->reply(std::move(result));
}

void show_chooser(GtkWindow* parent, const std::string& op, const Json& args, bridge::Reply reply) {
  const bool save = op == "dialog.save";
  const bool directory = args.value("directory", false);
  const bool multiple = !save && args.value("multiple", false);
  const GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                  : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = str_or(args, "title", save ? "Save" : "Open");
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(title.c_str(), parent, action, save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, args);
  if (args.contains("defaultPath") && args["defaultPath"].is_string()) {
    const std::string def = args["defaultPath"].get<std::string>();
    if (g_path_is_absolute(def.c_str())) {
      g_autofree gchar* folder = g_path_get_dirname(def.c_str());
      g_autofree gchar* base = g_path_get_basename(def.c_str());
      gtk_file_chooser_set_current_folder(chooser, folder);
      if (save) gtk_file_chooser_set_current_name(chooser, base);
    } else if (save && !def.empty()) {
      gtk_file_chooser_set_current_name(chooser, def.c_str());
    }
  }
  auto* pending = new PendingChooser{std::move(reply), multiple};
  g_signal_connect(native, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void on_script_dialog_response(GtkDialog* box, int response, gpointer data) {
  auto* dialog = static_cast<WebKitScriptDialog*>(data);
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(box));
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
}

}  // namespace

void run_dialog(GtkWindow* parent, const std::string& op, const Json& args, bridge::Reply reply) {
  if (op == "dialog.open" || op == "dialog.save") return show_chooser(parent, op, args, std::move(reply));
  show_message(parent, op, args, std::move(reply));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer parent_window) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  GtkWidget* box =
      gtk_message_dialog_new(GTK_WINDOW(parent_window), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                             GTK_BUTTONS_NONE, "%s", webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), "Tolvane");
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) gtk_dialog_add_button(GTK_DIALOG(box), "Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  webkit_script_dialog_ref(dialog);
  g_signal_connect(box, "response", G_CALLBACK(on_script_dialog_response), dialog);
  gtk_widget_show_all(box);
  return TRUE;
}

}  // namespace tolvane::shell
