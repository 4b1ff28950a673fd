// The application context: configuration, the page's grant, the embedded page
// files and the window icon, gathered once before the application starts.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "assets.hpp"
#include "grant.hpp"

namespace tabrix {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

struct AppContext {
  Grant grant;
  std::span<const EmbeddedFile> page_files;
  const unsigned char* icon_pixels = nullptr;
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
