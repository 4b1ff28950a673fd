#pragma once

#include <string>

namespace tabrix {

// WebKit paints with Skia on the GPU whenever it gets a GL context, and Mesa's
// software GL counts as one. Without a GPU that is the slowest way: every
// frame is rasterised and composited by llvmpipe, which took more CPU per
// frame than painting with Skia's CPU backend did (about 30 % fewer frames
// while scrolling the grid). So when the machine has no GPU render node, and
// the user has not chosen, the web process is asked to paint on the CPU.
//
// Rendering in software also turns GTK's animations off, as desktops do on
// such machines: any animated frame is composited whole by the CPU, and the
// grid's shimmering placeholders took about a core while rows loaded, which
// slowed the loading itself by a third or more. WebKit reports it to the page
// as prefers-reduced-motion, and the placeholders stand still.
inline constexpr const char* kCpuRenderingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Whether `directory` (normally /dev/dri) holds a render node ("renderD…").
bool has_render_node(const std::string& directory);

// Whether to ask for CPU painting: no render node, and the variable unset.
bool wants_cpu_rendering(bool render_node, const char* current_value);

// Sets the variable for the web process when `wants_cpu_rendering` says so,
// and answers whether the machine renders in software (no render node).
// Call before any thread starts: it changes the environment.
bool choose_rendering(const std::string& dri_directory = "/dev/dri");

}  // namespace tabrix
