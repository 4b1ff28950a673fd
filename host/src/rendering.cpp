/*
 * Decides, before any thread starts, whether the web process should paint on the CPU: only when
 * the DRI directory has no render node and the user has not set the variable.
 */
#include "rendering.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tabrix {

bool has_render_node(const std::string& directory) {
  std::error_code error;
  // A missing or unreadable directory ends the loop without a match, which counts as having no
  // render node.
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

bool wants_cpu_rendering(bool render_node, const char* current_value) {
  return !render_node && current_value == nullptr;
}

bool choose_rendering(const std::string& dri_directory) {
  const bool render_node = has_render_node(dri_directory);
  if (wants_cpu_rendering(render_node, std::getenv(kCpuRenderingVariable))) {
    setenv(kCpuRenderingVariable, "1", 0);
  }
  return !render_node;
}

}  // namespace tabrix
