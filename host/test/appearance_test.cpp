/*
 * Checks how a portal color-scheme value becomes a dark or light choice: prefer_dark_for maps a
 * scheme number and a fallback, and color_scheme_of unwraps a GVariant to a uint32.
 */
#include "appearance.hpp"

#include <gtest/gtest.h>

namespace tabrix {
namespace {

TEST(PreferDark, DarkOnlyWhenThePortalAsksForItAndLightWhenItAsksForLight) {
  struct Case {
    std::uint32_t scheme;
    bool fallback;
    bool dark;
  };
  // Scheme 1 gives dark and 2 gives light whatever the fallback; 0 and an unknown 7 both follow
  // the fallback.
  for (Case c : {Case{0, false, false}, Case{0, true, true}, Case{1, false, true}, Case{1, true, true},
                 Case{2, false, false}, Case{2, true, false}, Case{7, false, false}, Case{7, true, true}}) {
    EXPECT_EQ(prefer_dark_for(c.scheme, c.fallback), c.dark) << "scheme " << c.scheme << " fallback " << c.fallback;
  }
}

// Owns a sunk variant for one check.
std::optional<std::uint32_t> read(GVariant* value) {
  // Sinks the floating reference so that the unref below frees the value.
  g_variant_ref_sink(value);
  std::optional<std::uint32_t> scheme = color_scheme_of(value);
  g_variant_unref(value);
  return scheme;
}

TEST(ColorSchemeOf, ReadsTheNumberHoweverDeeplyThePortalWrapsIt) {
  EXPECT_EQ(read(g_variant_new_uint32(1)), 1u);
  EXPECT_EQ(read(g_variant_new_variant(g_variant_new_uint32(2))), 2u);
  EXPECT_EQ(read(g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(1)))), 1u);
}

TEST(ColorSchemeOf, GivesNothingForAValueOfAnotherType) {
  EXPECT_EQ(read(g_variant_new_variant(g_variant_new_int32(1))), std::nullopt);
  EXPECT_EQ(read(g_variant_new_variant(g_variant_new_string("dark"))), std::nullopt);
  // Four layers of variant around the number give nothing, while three, above, still read.
  EXPECT_EQ(read(g_variant_new_variant(g_variant_new_variant(g_variant_new_variant(g_variant_new_variant(
                g_variant_new_uint32(1)))))),
            std::nullopt);
  EXPECT_EQ(color_scheme_of(nullptr), std::nullopt);
}

}  // namespace
}  // namespace tabrix
