// tabrix-desktop: one window showing the embedded viewer page, which reads
// Parquet files through the host's read-only file operations.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "application.hpp"
#include "automation.hpp"
#include "bridge/dispatch.hpp"
#include "cli_path.hpp"
#include "clipboard.hpp"
#include "command_line.hpp"
#include "context.hpp"
#include "dialog.hpp"
#include "rendering.hpp"
#include "worker_pool.hpp"

namespace {

constexpr int kStartupFailed = 101;

}  // namespace

int main(int argc, char** argv) {
  using namespace tabrix;
  const std::vector<std::string> args(argv, argv + argc);
  // --version and --help answer without a display, before anything starts.
  if (std::optional<std::string> answer = informational_answer(args)) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  // Before any thread starts: these set or unset variables WebKit reads.
  keep_inspector_closed();
  const bool software_rendering = choose_rendering();

  // 1. The file-operations service (its worker threads and handle table), then the dialog service.
  WorkerPool workers;
  start_workers(workers);
  BridgeState bridge;
  DialogService dialogs;

  // 2. The command dispatcher; its own command answers from the command line.
  bridge.cli_path = cli_file_path(args);
  bridge.cli_problem = cli_file_problem(args);
  const BridgeServices services{
      [&workers](Job job, Respond done) { run_off_main(workers, std::move(job), std::move(done)); },
      [&dialogs](std::vector<DialogFilter> filters, DialogDone done) {
        open_file_dialog(dialogs, std::move(filters), std::move(done));
      },
      [](const std::string& text) { set_clipboard_text(text); },
  };

  // 3. The application context, built on a thread of its own.
  ContextOutcome outcome = build_context_on_thread();
  if (outcome.status == ContextStatus::NoThread) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return kStartupFailed;
  }
  if (outcome.status == ContextStatus::Failed) {
    std::fputs("error: the generated application context failed during creation\n", stderr);
    return kStartupFailed;
  }

  // 4-6. The application and its main loop, until the window is closed.
  Result<bool> run = run_application(*outcome.context, bridge, services, dialogs, software_rendering);
  stop_workers(workers);
  if (!run.ok()) {
    std::fprintf(stderr, "error while running the application: %s\n", run.error.c_str());
    return kStartupFailed;
  }
  return 0;
}
