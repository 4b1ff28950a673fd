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

// A read by path is one job. The page reads a slice per column at once (nine
// for a file of nine columns), each in a slot of the transfer area: a thread
// per slot lets as many reads run as have somewhere to go.
inline constexpr int kWorkerThreads = 8;

void start_workers(WorkerPool& workers);
void run_off_main(WorkerPool& workers, Job job, Respond done);
// Waits for running jobs; their replies are dropped once the loop has stopped.
void stop_workers(WorkerPool& workers);

}  // namespace tabrix
