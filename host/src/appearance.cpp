/*
 * Reads the portal's color-scheme reply and turns it into a dark choice; numbers other than 1 and
 * 2 fall back to the desktop's own setting.
 */
#include "appearance.hpp"

namespace tabrix {

bool prefer_dark_for(std::uint32_t color_scheme, bool fallback) {
  if (color_scheme == 1) return true;
  if (color_scheme == 2) return false;
  return fallback;
}

std::optional<std::uint32_t> color_scheme_of(GVariant* value) {
  if (!value) return std::nullopt;
  // Read answers v(v(u)) on older portals, v(u) on newer ones; unwrap either.
  GVariant* current = g_variant_ref(value);
  // At most three unwrapping steps; each swaps the held reference for the inner one.
  for (int depth = 0; depth < 3 && g_variant_is_of_type(current, G_VARIANT_TYPE_VARIANT); ++depth) {
    GVariant* inner = g_variant_get_variant(current);
    g_variant_unref(current);
    current = inner;
  }
  std::optional<std::uint32_t> number;
  if (g_variant_is_of_type(current, G_VARIANT_TYPE_UINT32)) number = g_variant_get_uint32(current);
  g_variant_unref(current);
  return number;
}

}  // namespace tabrix
