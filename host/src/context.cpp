/*
 * Builds the application context by checking that the page document is embedded and taking the
 * page grant, either on the caller's thread or on a dedicated pthread with an 8 MiB stack that is
 * joined before the outcome returns.
 */
#include "context.hpp"

#include <pthread.h>

#include "config.hpp"

namespace tabrix {
namespace {

// The thread's entry point; it catches every exception, because one leaving the thread function
// would end the program.
void* build(void* data) {
  auto* outcome = static_cast<ContextOutcome*>(data);
  try {
    outcome->context = build_context();
  } catch (...) {
    outcome->context.reset();  // reported by the caller as a failed build
  }
  // The status follows only from whether a context now exists.
  outcome->status = outcome->context ? ContextStatus::Built : ContextStatus::Failed;
  return nullptr;
}

}  // namespace

std::optional<AppContext> build_context() {
  if (!find_embedded_file(config::kMainWindowPage)) return std::nullopt;
  return AppContext{page_grant()};
}

ContextOutcome build_context_on_thread() {
  ContextOutcome outcome;
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0) return ContextOutcome{ContextStatus::NoThread, {}};
  bool started = pthread_attr_setstacksize(&attributes, kContextThreadStack) == 0 &&
                 pthread_create(&thread, &attributes, build, &outcome) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return ContextOutcome{ContextStatus::NoThread, {}};
  // The thread writes into outcome on this frame, so it must finish before outcome is returned.
  pthread_join(thread, nullptr);
  return outcome;
}

}  // namespace tabrix
