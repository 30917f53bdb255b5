/*
 * Drives a single pandoc child from start to reply without blocking the main loop. run_pandoc
 * starts the child and parks its state in current; on_communicated takes that state back when the
 * exchange ends, and either reports a failure or hands the output to the file worker. The time
 * limit and cancel_pandoc do not reply themselves: they kill the child and cancel the exchange,
 * which brings on_communicated round to do it. The target is written only after pandoc has exited
 * with status 0.
 */
#include "shell/pandoc_export.hpp"

#include <gio/gio.h>

#include <memory>
#include <utility>
#include <vector>

#include "bridge/pandoc_command.hpp"
#include "documents/file_io.hpp"
#include "shell/file_jobs.hpp"

namespace tolvane::shell {
namespace {

// A long book with many pictures takes pandoc a few seconds; a run still
// going after this is stuck.
constexpr guint kTimeLimitSeconds = 120;

struct Run {
  GSubprocess* process = nullptr;
  GCancellable* cancellable = nullptr;
  guint timer = 0;
  // Tells a run stopped by the limit from one stopped by cancel_pandoc, since both cancel the
  // exchange.
  bool timed_out = false;
  std::string path;
  bridge::Reply reply;
  ~Run() {
    if (timer) g_source_remove(timer);
    g_clear_object(&process);
    g_clear_object(&cancellable);
  }
};

// The run under way; the main loop's alone.
Run* current = nullptr;

std::string bytes_text(GBytes* bytes) {
  if (!bytes) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  return data ? std::string(data, size) : std::string();
}

gboolean on_time_limit(gpointer) {
  if (!current) return G_SOURCE_REMOVE;
  // Returning G_SOURCE_REMOVE destroys this source, so its id is cleared; otherwise
  // on_communicated would remove it a second time. The run is not freed here, as that callback is
  // still to come.
  current->timer = 0;
  current->timed_out = true;
  g_subprocess_force_exit(current->process);
  g_cancellable_cancel(current->cancellable);
  return G_SOURCE_REMOVE;
}

void finish(std::unique_ptr<Run> run, Result<bridge::Json> result) {
  auto reply = std::move(run->reply);
  // The process and cancellable are released before the reply runs.
  run.reset();
  reply(std::move(result));
}

// A pandoc that quit before it took the whole text leaves a broken pipe and
// none of its words: what it ended with is told instead.
void on_quit_early(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Run> run(static_cast<Run*>(data));
  GSubprocess* process = G_SUBPROCESS(source);
  g_subprocess_wait_finish(process, result, nullptr);
  // An exit status may be read only after a normal exit, so a signalled end passes 0 in its place.
  const bool signalled = !g_subprocess_get_if_exited(process);
  const int status = signalled ? 0 : g_subprocess_get_exit_status(process);
  finish(std::move(run), fail(bridge::pandoc_failure(signalled, status, {})));
}

void on_communicated(GObject* source, GAsyncResult* result, gpointer) {
  std::unique_ptr<Run> run(current);
  // From here the time limit and cancel_pandoc no longer find this run.
  current = nullptr;
  if (run->timer) g_source_remove(std::exchange(run->timer, 0));
  GBytes* out = nullptr;
  GBytes* err = nullptr;
  GError* error = nullptr;
  const bool ok = g_subprocess_communicate_finish(G_SUBPROCESS(source), result, &out, &err, &error);
  // A shared_ptr built with a deleter calls it even for a null pointer, hence the check.
  std::shared_ptr<GBytes> output(out, [](GBytes* b) {
    if (b) g_bytes_unref(b);
  });
  const std::string errors = bytes_text(err);
  if (err) g_bytes_unref(err);
  if (!ok) {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    const bool broken = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE);
    std::string text = error ? error->message : "pandoc failed";
    g_clear_error(&error);
    if (broken && !run->timed_out) {
      // Read before the call, because run.release() among its arguments could empty run first.
      GSubprocess* process = run->process;
      g_subprocess_wait_async(process, nullptr, on_quit_early, run.release());
      return;
    }
    g_subprocess_force_exit(run->process);
    // Tested before cancelled because a timeout cancels too; 120 / 60 makes the text say 2
    // minutes.
    if (run->timed_out) {
      text = "pandoc took longer than " + std::to_string(kTimeLimitSeconds / 60) + " minutes and was stopped";
    } else if (cancelled) {
      text = "The export was stopped";
    }
    return finish(std::move(run), fail(text));
  }
  GSubprocess* process = run->process;
  // A completed exchange does not mean success: exit status 3 gives pandoc_failure(false, 3,
  // errors), a killed child pandoc_failure(true, 0, errors).
  if (!g_subprocess_get_if_exited(process) || g_subprocess_get_exit_status(process) != 0) {
    const bool signalled = !g_subprocess_get_if_exited(process);
    const int status = signalled ? 0 : g_subprocess_get_exit_status(process);
    return finish(std::move(run), fail(bridge::pandoc_failure(signalled, status, errors)));
  }
  // The file is written where saves are, after any save asked for before.
  auto written = std::make_shared<Status>(Done{});
  auto shared = std::shared_ptr<Run>(std::move(run));
  run_on_file_worker(
      [shared, output, written] {
        gsize size = 0;
        const auto* data = static_cast<const char*>(output ? g_bytes_get_data(output.get(), &size) : nullptr);
        // Empty output may come with a null data pointer and is then written as an empty file. The
        // view borrows from output, which the closure keeps alive during the write.
        const std::string_view bytes(data ? data : "", data ? size : 0);
        *written = documents::file_io::replace_file_streamed(
            shared->path, [bytes](const documents::file_io::PieceWriter& write) { write(bytes); });
      },
      [shared, written] {
        auto reply = std::move(shared->reply);
        reply(*written ? Result<bridge::Json>(bridge::Json(nullptr)) : Result<bridge::Json>(fail(written->error())));
      });
}

}  // namespace

void run_pandoc(PandocJob job, bridge::Reply reply) {
  if (current) return reply(fail("An export is already under way"));
  auto argv = bridge::pandoc_command(job.format, job.folder);
  if (!argv) return reply(fail("Cannot export to " + job.format));
  // Looked up at the time of use: installed while the editor runs, it is found.
  gchar* program = g_find_program_in_path("pandoc");
  if (!program) return reply(fail(std::string(bridge::kPandocMissing)));
  (*argv)[0] = program;
  g_free(program);
  // These pointers borrow from argv's strings, so they are gathered after argv[0] has its final
  // value; the closing null ends the vector.
  std::vector<const gchar*> args;
  for (const auto& a : *argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* process =
      g_subprocess_newv(args.data(),
                        static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                      G_SUBPROCESS_FLAGS_STDERR_PIPE),
                        &error);
  if (!process) {
    std::string text = error ? error->message : "pandoc could not be started";
    g_clear_error(&error);
    return reply(fail(text));
  }
  auto run = std::make_unique<Run>();
  run->process = process;
  run->cancellable = g_cancellable_new();
  run->path = std::move(job.path);
  run->reply = std::move(reply);
  run->timer = g_timeout_add_seconds(kTimeLimitSeconds, on_time_limit, nullptr);
  // The text goes in without a copy: the bytes borrow the job's string,
  // which the run's closure keeps alive until pandoc has read it.
  auto text = std::make_shared<std::string>(std::move(job.text));
  GBytes* input = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer p) { delete static_cast<std::shared_ptr<std::string>*>(p); },
      new std::shared_ptr<std::string>(text));
  // Set before the exchange starts, as on_communicated is given no user data and finds its run
  // here.
  current = run.release();
  g_subprocess_communicate_async(process, input, current->cancellable, on_communicated, nullptr);
  g_bytes_unref(input);
}

// timed_out stays false, so the page is told that the export was stopped.
void cancel_pandoc() {
  if (!current) return;
  g_subprocess_force_exit(current->process);
  g_cancellable_cancel(current->cancellable);
}

}  // namespace tolvane::shell
