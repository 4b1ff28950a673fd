// Threads for the file operations, so a slow disk never stalls the window.
// Each job's reply is handed back on the main thread, which alone touches GTK
// and WebKit.
#pragma once

#include "bridge/dispatch.hpp"

typedef struct _GThreadPool GThreadPool;

namespace tabrix {

struct WorkerPool {
  GThreadPool* pool = nullptr;
};

// The page keeps at most 4 reads in flight; a few more threads cover the
// open, seek and close calls around them.
inline constexpr int kWorkerThreads = 6;

void start_workers(WorkerPool& workers);
void run_off_main(WorkerPool& workers, Job job, Respond done);
// Waits for running jobs; their replies are dropped once the loop has stopped.
void stop_workers(WorkerPool& workers);

}  // namespace tabrix
