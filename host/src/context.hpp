// The application context, gathered once before the application starts. The
// configuration, the embedded page files and the icon are compiled in;
// building the context resolves the page's grant and checks that the page
// document is among the embedded files.
#pragma once

#include <cstddef>
#include <optional>

#include "assets.hpp"
#include "grant.hpp"

namespace tabrix {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

struct AppContext {
  Grant grant;
};

// Fails when the embedded files lack the page document.
std::optional<AppContext> build_context();

enum class ContextStatus { Built, NoThread, Failed };

struct ContextOutcome {
  ContextStatus status = ContextStatus::Failed;
  std::optional<AppContext> context;
};

// Runs build_context on a thread of its own with an 8 MiB stack and waits for it.
ContextOutcome build_context_on_thread();

}  // namespace tabrix
