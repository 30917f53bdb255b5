/*
 * Runs work on a small thread pool and brings the follow-up back to GLib's default main context.
 * run_in_background packs both functions into a heap-allocated Job; run calls the first on a
 * worker, then passes the same Job to finish, which calls the second and frees it.
 */
#include "folders/background.hpp"

#include <glib.h>

#include <mutex>

namespace tolvane::folders {
namespace {

struct Job {
  std::function<void()> work;
  std::function<void()> then;
};

gboolean finish(gpointer data) {
  auto* job = static_cast<Job*>(data);
  job->then();
  delete job;
  return G_SOURCE_REMOVE;
}

void run(gpointer data, gpointer) {
  auto* job = static_cast<Job*>(data);
  job->work();
  // The worker must not touch job after this call, since finish may already have deleted it.
  g_main_context_invoke(nullptr, finish, job);
}

GThreadPool* pool() {
  static std::once_flag once;
  static GThreadPool* p = nullptr;
  // Two workers: a long walk for quick open leaves room for a listing.
  std::call_once(once, [] { p = g_thread_pool_new(run, nullptr, 2, FALSE, nullptr); });
  return p;
}

gboolean run_step(gpointer data) {
  auto* step = static_cast<std::function<void()>*>(data);
  (*step)();
  delete step;
  return G_SOURCE_REMOVE;
}

}  // namespace

void on_main_loop(std::function<void()> step) {
  g_main_context_invoke(nullptr, run_step, new std::function<void()>(std::move(step)));
}

void run_in_background(std::function<void()> work, std::function<void()> then) {
  g_thread_pool_push(pool(), new Job{std::move(work), std::move(then)}, nullptr);
}

}  // namespace tolvane::folders
