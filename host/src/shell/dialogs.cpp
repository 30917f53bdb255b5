/*
 * Shows GTK dialogs without waiting for them: a show function builds its dialog, moves the reply
 * into a small heap struct, connects the "response" handler and returns. The handler later takes
 * that struct back, turns GTK's response code into JSON and sends the one answer. Script dialogs
 * take the same path, with WebKit's reference-counted dialog in place of the struct. The last
 * folder used is the only state kept between dialogs: an accepted chooser writes it, and a later
 * one without an absolute default path may start there.
 */
#include "shell/dialogs.hpp"

#include "shell/translation.hpp"

#include <memory>
#include <string>
#include <vector>

namespace tolvane::shell {
namespace {

using bridge::Json;

GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_INFO;
}

// What the response handler still needs once show_message_box has returned; the answer kind is
// copied because the box description is only borrowed for that call.
struct PendingBox {
  bridge::Reply reply;
  bridge::MessageBox::Answer answer;
};

// Buttons answer with their index; closing the box (Escape, the window's
// close button) answers with -1.
void on_message_response(GtkDialog* dialog, int response, gpointer data) {
  // Takes back the struct that show_message_box allocated, so it is freed on leaving, after the
  // reply has run.
  std::unique_ptr<PendingBox> pending(static_cast<PendingBox*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (pending->answer == bridge::MessageBox::Answer::ButtonIndex) {
    // Button ids are indexes from 0, while GTK's own codes are negative: the third button gives 2,
    // and closing the box gives GTK_RESPONSE_DELETE_EVENT (-4), which becomes null.
    pending->reply(response >= 0 ? Json(response) : Json(nullptr));
  } else {
    pending->reply(Json(response == GTK_RESPONSE_OK));
  }
}

void add_filters(GtkFileChooser* chooser, const std::vector<bridge::FileChooser::Filter>& filters) {
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      // Match the extension in any letter case, as file managers do.
      std::string pattern = "*.";
      // "md" becomes "*.[mM][dD]" and "7z" becomes "*.7[zZ]". Bytes that are not ASCII letters are
      // copied as they are, which keeps UTF-8 sequences whole.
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
      // A lone "*" must go in as it is: the built pattern "*.*" would hide names without a dot.
      gtk_file_filter_add_pattern(filter, ext == "*" ? "*" : pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// The folder of the last file picked in a chooser: a new document's save
// dialog starts there.
std::string g_last_folder;

// Where a save dialog starts without a folder of its own: the folder used
// last, else the user's documents folder, else home.
std::string save_folder_fallback() {
  // The remembered folder may have been deleted or unmounted since, so it is checked at each use.
  if (!g_last_folder.empty() && g_file_test(g_last_folder.c_str(), G_FILE_TEST_IS_DIR)) return g_last_folder;
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (documents && g_file_test(documents, G_FILE_TEST_IS_DIR)) return documents;
  return g_get_home_dir();
}

struct PendingChooser {
  bridge::Reply reply;
  bool multiple;
};

void on_chooser_response(GtkNativeDialog* native, int response, gpointer data) {
  std::unique_ptr<PendingChooser> pending(static_cast<PendingChooser*>(data));
  // Stays null when the chooser is cancelled or closed, or gives no file names.
  Json result = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    Json list = Json::array();
    if (files) {
      // The parent of the first pick. In a folder chooser that is the folder above the chosen one:
      // picking /home/a/notes remembers /home/a.
      g_autofree gchar* folder = g_path_get_dirname(static_cast<gchar*>(files->data));
      g_last_folder = folder;
    }
    for (GSList* l = files; l; l = l->next) {
      gchar* name = static_cast<gchar*>(l->data);
      // File names may hold any bytes, but JSON text must be UTF-8.
      g_autofree gchar* text = g_filename_display_name(name);
      list.push_back(std::string(text));
    }
    g_slist_free_full(files, g_free);
    // With several allowed the answer is a list even for one file; otherwise it is a plain string.
    if (!list.empty()) result = pending->multiple ? list : list[0];
  }
  // A native chooser is not a widget that GTK owns: this drops the reference received when
  // show_file_chooser created it.
  g_object_unref(native);
  pending->reply(std::move(result));
}

void on_script_dialog_response(GtkDialog* box, int response, gpointer data) {
  auto* dialog = static_cast<WebKitScriptDialog*>(data);
  // The result has to be set before the close below, which lets the page's script go on with it.
  // An alert has no result to set.
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(box));
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
}

// The list under a message (the documents a quit would lose), one name a
// line; a long one scrolls instead of growing the box past the screen.
void add_item_list(GtkMessageDialog* dialog, const std::vector<std::string>& items) {
  GtkWidget* list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
  for (const std::string& item : items) {
    g_autofree gchar* line = g_strdup_printf("\u2022 %s", item.c_str());
    GtkWidget* label = gtk_label_new(line);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_box_pack_start(GTK_BOX(list), label, FALSE, FALSE, 0);
  }
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  // Lets the box grow with a short list; past 220 pixels the list scrolls.
  gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
  gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), 220);
  // The keys stay on the buttons, the first of them focused, as in every other box.
  gtk_widget_set_can_focus(scroller, FALSE);
  gtk_container_add(GTK_CONTAINER(scroller), list);
  gtk_box_pack_start(GTK_BOX(gtk_message_dialog_get_message_area(dialog)), scroller, FALSE, FALSE, 0);
}

}  // namespace

void place_over(GtkWindow* box, GtkWindow* parent) {
  if (!parent) return;
  // Null until the parent has been realized, when there is no minimized state to undo.
  GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(parent));
  if (shown && (gdk_window_get_state(shown) & GDK_WINDOW_STATE_ICONIFIED)) gtk_window_present(parent);
  gtk_window_set_transient_for(box, parent);
  gtk_window_set_position(box, GTK_WIN_POS_CENTER_ON_PARENT);
}

void show_message_box(GtkWindow* parent, const bridge::MessageBox& box, bridge::Reply reply) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             message_type(box.kind), GTK_BUTTONS_NONE, "%s", box.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", box.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
  place_over(GTK_WINDOW(dialog), parent);
  if (!box.items.empty()) add_item_list(GTK_MESSAGE_DIALOG(dialog), box.items);
  if (box.answer == bridge::MessageBox::Answer::ButtonIndex) {
    // The index doubles as the response id, which on_message_response hands back unchanged.
    for (size_t i = 0; i < box.buttons.size(); ++i)
      gtk_dialog_add_button(GTK_DIALOG(dialog), box.buttons[i].c_str(), static_cast<int>(i));
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), box.default_index);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), box.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), box.ok_label.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  }
  auto* pending = new PendingBox{std::move(reply), box.answer};
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), pending);
  // The rows and scroller from add_item_list start hidden, as GTK 3 widgets do, so the whole tree
  // is shown.
  gtk_widget_show_all(dialog);
}

void show_file_chooser(GtkWindow* parent, const bridge::FileChooser& options, bridge::Reply reply) {
  const bool save = options.save;
  // Saving overrides both other options: one path, and never the folder action.
  const bool multiple = !save && options.multiple;
  const GtkFileChooserAction action = save                ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(options.title.c_str(), parent, action, save ? _("_Save") : _("_Open"), _("_Cancel"));
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, options.filters);
  const std::string def = options.default_path.value_or("");
  // "/home/a/notes.md" opens /home/a, and a save also fills in "notes.md". A bare "notes.md" only
  // fills in the name of a save, with the folder from the fallback. An open chooser without an
  // absolute path is left to GTK's own starting place.
  if (g_path_is_absolute(def.c_str())) {
    g_autofree gchar* folder = g_path_get_dirname(def.c_str());
    g_autofree gchar* base = g_path_get_basename(def.c_str());
    gtk_file_chooser_set_current_folder(chooser, folder);
    if (save) gtk_file_chooser_set_current_name(chooser, base);
  } else if (save || options.directory) {
    // Never the folder the program was started from, which the user did
    // not choose; a folder chooser would otherwise open on its recent files,
    // where no folder can be picked.
    gtk_file_chooser_set_current_folder(chooser, save_folder_fallback().c_str());
    if (save && !def.empty()) gtk_file_chooser_set_current_name(chooser, def.c_str());
  }
  auto* pending = new PendingChooser{std::move(reply), multiple};
  g_signal_connect(native, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer parent_window) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // FALSE leaves the other kinds, such as prompts, to WebKit's own handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  GtkWidget* box = gtk_message_dialog_new(
      GTK_WINDOW(parent_window), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), "Tolvane");
  place_over(GTK_WINDOW(box), GTK_WINDOW(parent_window));
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) gtk_dialog_add_button(GTK_DIALOG(box), _("_Cancel"), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), _("_OK"), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  // Keeps the dialog alive after this handler returns, and so keeps the script waiting until the
  // user answers; on_script_dialog_response closes it and releases this reference.
  webkit_script_dialog_ref(dialog);
  g_signal_connect(box, "response", G_CALLBACK(on_script_dialog_response), dialog);
  gtk_widget_show_all(box);
  return TRUE;
}

}  // namespace tolvane::shell
