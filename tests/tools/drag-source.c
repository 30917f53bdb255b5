/* A drag source for the drop tests: a small window at X,Y that starts a drag
 * when the mouse (xdotool, through the X server) presses on it and moves. It
 * offers files (text/uri-list, one URI per argument) or plain text, as a file
 * manager or another program's text would be dragged. Prints "ready" once it
 * is on screen and "ended" when a drag is over, dropped or not.
 * Usage: drag-source X Y --files URI... | drag-source X Y --text TEXT */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static gchar** uris;
static const gchar* text;

static void on_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data, guint info, guint time,
                        gpointer user) {
  (void)widget; (void)context; (void)info; (void)time; (void)user;
  if (uris) gtk_selection_data_set_uris(data, uris);
  else gtk_selection_data_set_text(data, text, -1);
}

static void on_end(GtkWidget* widget, GdkDragContext* context, gpointer user) {
  (void)widget; (void)context; (void)user;
  printf("ended\n");
  fflush(stdout);
}

static gboolean on_mapped(GtkWidget* widget, GdkEvent* event, gpointer user) {
  (void)widget; (void)event; (void)user;
  printf("ready\n");
  fflush(stdout);
  return FALSE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc < 5 || (strcmp(argv[3], "--files") != 0 && strcmp(argv[3], "--text") != 0)) {
    fprintf(stderr, "usage: %s X Y --files URI... | %s X Y --text TEXT\n", argv[0], argv[0]);
    return 2;
  }
  if (strcmp(argv[3], "--files") == 0) uris = &argv[4];  // argv ends with NULL
  else text = argv[4];

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 120);
  gtk_window_move(GTK_WINDOW(window), atoi(argv[1]), atoi(argv[2]));
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetList* targets = gtk_target_list_new(NULL, 0);
  if (uris) gtk_target_list_add_uri_targets(targets, 0);
  else gtk_target_list_add_text_targets(targets, 0);
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY);
  gtk_drag_source_set_target_list(area, targets);
  gtk_target_list_unref(targets);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_data_get), NULL);
  g_signal_connect(area, "drag-end", G_CALLBACK(on_end), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
