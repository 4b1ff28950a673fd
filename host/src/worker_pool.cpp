/*
 * Runs each job on a GLib thread pool and returns its reply on the main loop: run_off_main
 * heap-allocates a Task, a pool thread fills its result, and an idle source calls done and frees
 * it.
 */
#include "worker_pool.hpp"

#include <glib.h>

namespace tabrix {
namespace {

struct Task {
  Job job;
  Respond done;
  Reply result;
};

gboolean deliver(gpointer data) {
  // Owns the Task from here, so it is freed once done returns.
  std::unique_ptr<Task> task(static_cast<Task*>(data));
  task->done(std::move(task->result));
  return G_SOURCE_REMOVE;
}

void run(gpointer data, gpointer) {
  auto* task = static_cast<Task*>(data);
  task->result = task->job();
  // Default priority: replies should not wait behind idle redraw work.
  g_idle_add_full(G_PRIORITY_DEFAULT, deliver, task, nullptr);
}

}  // namespace

void start_workers(WorkerPool& workers) {
  workers.pool = g_thread_pool_new(run, nullptr, kWorkerThreads, FALSE, nullptr);
}

void run_off_main(WorkerPool& workers, Job job, Respond done) {
  auto* task = new Task{std::move(job), std::move(done), {}};
  g_thread_pool_push(workers.pool, task, nullptr);
}

void stop_workers(WorkerPool& workers) {
  if (workers.pool) g_thread_pool_free(workers.pool, TRUE, TRUE);
  workers.pool = nullptr;
}

}  // namespace tabrix
