#include "shell/file_jobs.hpp"

#include <glib.h>

#include <memory>
#include <optional>

namespace tolvane::shell {
namespace {

struct FileJob {
  bridge::Dispatcher* dispatcher;
  bridge::Message message;
  bridge::Reply reply;
  std::optional<Result<bridge::Json>> result;
};

GThreadPool* file_pool = nullptr;

gboolean finish_file_job(gpointer data) {
  std::unique_ptr<FileJob> job(static_cast<FileJob*>(data));
  job->reply(std::move(*job->result));
  return G_SOURCE_REMOVE;
}

void run_file_job(gpointer data, gpointer) {
  auto* job = static_cast<FileJob*>(data);
  job->dispatcher->dispatch(job->message.name(), job->message.args(),
                            [job](Result<bridge::Json> r) { job->result.emplace(std::move(r)); });
  g_idle_add(finish_file_job, job);
}

}  // namespace

void dispatch_on_worker(bridge::Dispatcher& dispatcher, bridge::Message message, bridge::Reply reply) {
  if (!file_pool) file_pool = g_thread_pool_new(run_file_job, nullptr, 1, FALSE, nullptr);
  g_thread_pool_push(file_pool, new FileJob{&dispatcher, std::move(message), std::move(reply), std::nullopt}, nullptr);
}

void finish_file_jobs() {
  if (!file_pool) return;
  g_thread_pool_free(file_pool, FALSE, TRUE);
  file_pool = nullptr;
}

}  // namespace tolvane::shell
