#include "shell/print_export.hpp"

#include <gtk/gtkunixprint.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "common/unique_fd.hpp"
#include "documents/document_file.hpp"
#include "documents/file_io.hpp"

namespace tolvane::shell {
namespace {

using bridge::Json;

constexpr guint kPrepareSeconds = 5;
constexpr guint kSettleSeconds = 10;
// WebKit renders a PDF a page at a time between turns of the web process's
// loop, so a long article takes minutes and no fixed limit fits every
// document. The capture is watched instead: the web view is asked a trivial
// script every few seconds, and the capture is given up only once the web
// process has not answered for a whole minute.
constexpr guint kPingSeconds = 5;
constexpr gint64 kStallMicroseconds = 60 * G_USEC_PER_SEC;
// Far past any document's PDF; a capture this large is a fault, not a file.
constexpr std::uint64_t kPdfLimit = std::uint64_t{1} << 30;

// GTK's file printer, by name. WebKit looks the printer up by its name,
// which GTK translates ("In Datei drucken"), so the name is learnt from the
// printer itself: the one virtual printer that takes PDF.
std::string g_file_printer;

using PrinterFound = std::function<void(const std::string& name)>;

void find_file_printer(PrinterFound found) {
  if (!g_file_printer.empty()) return found(g_file_printer);
  struct Search {
    PrinterFound found;
  };
  gtk_enumerate_printers(
      +[](GtkPrinter* printer, gpointer) -> gboolean {
        if (!gtk_printer_is_virtual(printer) || !gtk_printer_accepts_pdf(printer)) return FALSE;
        g_file_printer = gtk_printer_get_name(printer);
        return TRUE;
      },
      new Search{std::move(found)},
      // Called once the search is over, found or not.
      [](gpointer p) {
        std::unique_ptr<Search> search(static_cast<Search*>(p));
        search->found(g_file_printer);
      },
      FALSE);
}

// The choices of the last print dialog, offered again the next time.
GtkPrintSettings* g_last_settings = nullptr;

std::string system_error(int err) { return g_strerror(err); }

// WebKitGTK has no emulated media type, and it paginates from the layout the
// page already has. The page's print rules therefore key on a root
// attribute, set here around every print operation (the page sets it too
// around its own printing).
constexpr const char* kPrintLayoutOn = "document.documentElement.dataset.printing = 'true'";
constexpr const char* kPrintLayoutOff = "delete document.documentElement.dataset.printing";

using ScriptDone = void (*)(GObject*, GAsyncResult*, gpointer);

void run_script(WebKitWebView* view, const char* script, GCancellable* cancel, ScriptDone done, gpointer data) {
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, cancel, done, data);
}

void restore_layout(WebKitWebView* view) { run_script(view, kPrintLayoutOff, nullptr, nullptr, nullptr); }

// One export from start to answer. The web view's callbacks hold it alive;
// whatever arrives after the answer only cleans up.
struct PdfExport : std::enable_shared_from_this<PdfExport> {
  WebKitWebView* view = nullptr;
  std::string target;
  std::string temp;
  bridge::Reply reply;
  bool answered = false;
  guint timer = 0;
  GCancellable* step_cancel = nullptr;
  bool layout_changed = false;
  WebKitPrintOperation* operation = nullptr;

  ~PdfExport() {
    if (timer) g_source_remove(timer);
    if (step_cancel) g_object_unref(step_cancel);
    if (operation) g_object_unref(operation);
    if (view) g_object_unref(view);
  }

  void stop_timer() {
    if (timer) g_source_remove(timer);
    timer = 0;
  }

  // While the capture runs: when the web process last answered, and whether
  // a question is still out.
  gint64 last_answer = 0;
  bool asking = false;

  void finish(Result<Json> result) {
    if (answered) return;
    answered = true;
    stop_timer();
    if (layout_changed) restore_layout(view);
    if (!result.ok() && !temp.empty()) ::unlink(temp.c_str());
    reply(std::move(result));
  }

  // A step's timer ran out: the step's script is called off and the export
  // ends with `text`.
  void give_up(const std::string& text) {
    timer = 0;
    if (step_cancel) g_cancellable_cancel(step_cancel);
    finish(fail(text));
  }

  // Runs `on_timeout` after `seconds` unless the step answers first.
  void arm(guint seconds, const char* text) {
    stop_timer();
    struct Timeout {
      std::weak_ptr<PdfExport> owner;
      std::string text;
    };
    auto* data = new Timeout{weak_from_this(), text};
    timer = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, seconds,
        [](gpointer p) {
          auto* t = static_cast<Timeout*>(p);
          if (auto self = t->owner.lock()) self->give_up(t->text);
          return G_SOURCE_REMOVE;
        },
        data, [](gpointer p) { delete static_cast<Timeout*>(p); });
  }

  // Switches the page to its print layout.
  void prepare() {
    step_cancel = g_cancellable_new();
    // Counted as changed from now: a script that does not answer in time
    // may still run later, and the layout must come back whatever happens.
    layout_changed = true;
    arm(kPrepareSeconds, "the web view did not answer in time");
    auto* keep = new std::shared_ptr<PdfExport>(shared_from_this());
    run_script(
        view, kPrintLayoutOn, step_cancel,
        [](GObject* source, GAsyncResult* result, gpointer p) {
          std::unique_ptr<std::shared_ptr<PdfExport>> self(static_cast<std::shared_ptr<PdfExport>*>(p));
          g_autoptr(GError) error = nullptr;
          g_autoptr(JSCValue) value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if ((*self)->answered) return;
          if (!value)
            return (*self)->finish(
                fail(error && error->message ? error->message : "the web view did not answer in time"));
          (*self)->settle();
        },
        keep);
  }

  // Lays the page out once more before it is captured.
  void settle() {
    arm(kSettleSeconds, "the page did not settle in time");
    auto* keep = new std::shared_ptr<PdfExport>(shared_from_this());
    run_script(
        view, "document.body.offsetHeight", step_cancel,
        [](GObject* source, GAsyncResult* result, gpointer p) {
          std::unique_ptr<std::shared_ptr<PdfExport>> self(static_cast<std::shared_ptr<PdfExport>*>(p));
          // Whatever the script gave, the layout is done.
          g_autoptr(GError) error = nullptr;
          g_autoptr(JSCValue) value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if ((*self)->answered) return;
          (*self)->capture();
        },
        keep);
  }

  // The capture goes to a private scratch file first; the finished PDF is
  // then written to the target as a document save writes its file.
  Status make_temp() {
    std::string pattern = std::string(g_get_tmp_dir()) + "/tolvane-export-XXXXXX.pdf";
    int fd = g_mkstemp_full(pattern.data(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return fail(system_error(errno));
    ::close(fd);
    temp = pattern;
    return Done{};
  }

  // Gives the capture up once the web process stops answering.
  void watch() {
    stop_timer();
    last_answer = g_get_monotonic_time();
    timer = g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, kPingSeconds,
        [](gpointer p) -> gboolean {
          auto self = static_cast<std::weak_ptr<PdfExport>*>(p)->lock();
          if (!self || self->answered) return G_SOURCE_REMOVE;
          if (g_get_monotonic_time() - self->last_answer > kStallMicroseconds) {
            self->give_up("the web view stopped answering while it made the PDF");
            return G_SOURCE_REMOVE;
          }
          if (!self->asking) self->ask();
          return G_SOURCE_CONTINUE;
        },
        new std::weak_ptr<PdfExport>(weak_from_this()),
        [](gpointer p) { delete static_cast<std::weak_ptr<PdfExport>*>(p); });
  }

  void ask() {
    asking = true;
    run_script(
        view, "0", step_cancel,
        [](GObject* source, GAsyncResult* result, gpointer p) {
          std::unique_ptr<std::weak_ptr<PdfExport>> owner(static_cast<std::weak_ptr<PdfExport>*>(p));
          g_autoptr(GError) error = nullptr;
          g_autoptr(JSCValue) value =
              webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
          auto self = owner->lock();
          if (!self) return;
          self->asking = false;
          if (value) self->last_answer = g_get_monotonic_time();
        },
        new std::weak_ptr<PdfExport>(weak_from_this()));
  }

  void capture() {
    watch();
    auto self = shared_from_this();
    find_file_printer([self](const std::string& printer) {
      if (self->answered) return;
      if (printer.empty()) return self->finish(fail("no printer that writes PDF files is installed"));
      self->capture_with(printer);
    });
  }

  void capture_with(const std::string& printer) {
    if (Status made = make_temp(); !made.ok()) return finish(fail(made.error()));
    g_autofree gchar* uri = g_filename_to_uri(temp.c_str(), nullptr, nullptr);
    if (!uri) return finish(fail("the export path is not a valid file name"));

    g_autoptr(GtkPrintSettings) settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, printer.c_str());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_autoptr(GtkPageSetup) page = gtk_page_setup_new();

    operation = webkit_print_operation_new(view);
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_set_page_setup(operation, page);

    auto* keep = new std::shared_ptr<PdfExport>(shared_from_this());
    g_signal_connect_data(
        operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer p) {
          auto& self = *static_cast<std::shared_ptr<PdfExport>*>(p);
          self->finish(fail(error && error->message ? error->message : "the web view returned no PDF data"));
        }),
        keep, [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<PdfExport>*>(p); }, GConnectFlags(0));
    auto* done_keep = new std::shared_ptr<PdfExport>(shared_from_this());
    g_signal_connect_data(
        operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer p) {
          auto& self = *static_cast<std::shared_ptr<PdfExport>*>(p);
          // "finished" comes last, after "failed" too. A capture that ran out
          // of time may still have written its file.
          if (self->answered) {
            if (!self->temp.empty()) ::unlink(self->temp.c_str());
          } else {
            self->place();
          }
          // The operation's handlers hold this state; letting the operation
          // go (once its signal is over) releases both.
          if (WebKitPrintOperation* op = std::exchange(self->operation, nullptr)) {
            g_idle_add(
                [](gpointer o) {
                  g_object_unref(o);
                  return G_SOURCE_REMOVE;
                },
                op);
          }
        }),
        done_keep, [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<PdfExport>*>(p); }, GConnectFlags(0));
    webkit_print_operation_print(operation);
  }

  // The capture is complete: check it is a PDF and move it into place.
  void place() {
    if (layout_changed) restore_layout(view);
    layout_changed = false;
    std::string pdf;
    {
      UniqueFd in(::open(temp.c_str(), O_RDONLY | O_CLOEXEC));
      if (in.get() < 0) return finish(fail(system_error(errno)));
      auto read =
          documents::file_io::read_chunks(in.get(), kPdfLimit, [&](std::string_view piece) { pdf.append(piece); });
      if (!read) return finish(fail(read.error()));
    }
    if (!pdf.starts_with("%PDF-")) return finish(fail("the web view returned no PDF data"));
    ::unlink(temp.c_str());
    temp.clear();
    if (Status placed = documents::replace_file(target, pdf, documents::file_io::InPlace::Allowed); !placed)
      return finish(fail(placed.error()));
    finish(Json(nullptr));
  }
};

}  // namespace

void print_page(GtkWindow* parent, WebKitWebView* view, bridge::Reply reply) {
  if (!view) return reply(fail("the main window is gone"));
  // The dialog runs its own loop; the page hears back first.
  reply(Json(nullptr));
  struct Job {
    GtkWindow* parent;
    WebKitWebView* view;
  };
  auto* job = new Job{parent, WEBKIT_WEB_VIEW(g_object_ref(view))};
  if (parent) g_object_ref(parent);
  run_script(
      view, kPrintLayoutOn, nullptr,
      [](GObject*, GAsyncResult*, gpointer p) {
        std::unique_ptr<Job> job(static_cast<Job*>(p));
        WebKitPrintOperation* operation = webkit_print_operation_new(job->view);
        if (g_last_settings) webkit_print_operation_set_print_settings(operation, g_last_settings);
        // The page keeps its print layout until the printing is over.
        g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer v) {
                           restore_layout(WEBKIT_WEB_VIEW(v));
                           g_idle_add(
                               [](gpointer o) {
                                 g_object_unref(o);
                                 return G_SOURCE_REMOVE;
                               },
                               op);
                         }),
                         job->view);
        if (webkit_print_operation_run_dialog(operation, job->parent) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
          if (g_last_settings) g_object_unref(g_last_settings);
          g_last_settings = GTK_PRINT_SETTINGS(g_object_ref(webkit_print_operation_get_print_settings(operation)));
        } else {
          restore_layout(job->view);
          g_object_unref(operation);
        }
        g_object_unref(job->view);
        if (job->parent) g_object_unref(job->parent);
      },
      job);
}

void export_page_pdf(WebKitWebView* view, const std::string& path, bridge::Reply reply) {
  if (!view) return reply(fail("the main window is gone"));
  if (path.empty()) return reply(fail("no file name was given for the PDF"));
  // A target no save could write is refused before the capture, not a
  // minute later.
  if (auto target = documents::file_io::resolve_target(path); !target) return reply(fail(target.error()));
  auto job = std::make_shared<PdfExport>();
  job->view = WEBKIT_WEB_VIEW(g_object_ref(view));
  job->target = path;
  job->reply = std::move(reply);
  job->prepare();
}

}  // namespace tolvane::shell
