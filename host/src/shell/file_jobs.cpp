/*
 * Each job crosses two threads: run_file_job does its work on a one-thread pool, then queues
 * finish_file_job as an idle callback, which runs then on the main loop and frees the job.
 */
#include "shell/file_jobs.hpp"

#include <glib.h>

#include <memory>
#include <optional>
#include <utility>

namespace tolvane::shell {
namespace {

struct FileJob {
  std::function<void()> work;  // on the worker
  std::function<void()> then;  // afterwards, on the main loop
};

GThreadPool* file_pool = nullptr;

gboolean finish_file_job(gpointer data) {
  std::unique_ptr<FileJob> job(static_cast<FileJob*>(data));
  job->then();
  return G_SOURCE_REMOVE;
}

void run_file_job(gpointer data, gpointer) {
  static_cast<FileJob*>(data)->work();
  // Hands the job over: the main loop may free it at once, so data must not be touched after this.
  g_idle_add(finish_file_job, data);
}

}  // namespace

void run_on_file_worker(std::function<void()> work, std::function<void()> then) {
  if (!file_pool) file_pool = g_thread_pool_new(run_file_job, nullptr, 1, FALSE, nullptr);
  g_thread_pool_push(file_pool, new FileJob{std::move(work), std::move(then)}, nullptr);
}

void dispatch_on_worker(bridge::Dispatcher& dispatcher, bridge::Message message, bridge::Reply reply) {
  struct Call {
    bridge::Message message;
    bridge::Reply reply;
    // Filled by the dispatcher's reply during work; then dereferences it, so the reply must come
    // before dispatch returns.
    std::optional<Result<bridge::Json>> result;
  };
  auto call = std::make_shared<Call>(Call{std::move(message), std::move(reply), std::nullopt});
  run_on_file_worker(
      [&dispatcher, call] {
        dispatcher.dispatch(call->message.name(), call->message.args(),
                            [call](Result<bridge::Json> r) { call->result.emplace(std::move(r)); });
      },
      [call] { call->reply(std::move(*call->result)); });
}

void finish_file_jobs() {
  if (!file_pool) return;
  // FALSE keeps the queued jobs, TRUE waits for them; their then parts still need the main loop to
  // run.
  g_thread_pool_free(file_pool, FALSE, TRUE);
  file_pool = nullptr;
}

}  // namespace tolvane::shell
