/*
 * Tests informational_answer, which answers --version or --help only when it is exactly the first
 * argument. Any other argument list gives nothing, so the program goes on to open its window.
 */
#include "command_line.hpp"

#include <gtest/gtest.h>

namespace tabrix {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::string> starts_with;  // nothing: the program goes on to open its window
};

class InformationalAnswer : public testing::TestWithParam<Case> {};

TEST_P(InformationalAnswer, AnswersOnlyAnExactFirstArgument) {
  const Case& c = GetParam();
  std::optional<std::string> answer = informational_answer(c.args);
  ASSERT_EQ(answer.has_value(), c.starts_with.has_value());
  if (answer) {
    // Only the start is compared, so the rest of the text can change; every answer must end in a
    // newline.
    EXPECT_TRUE(answer->starts_with(*c.starts_with)) << *answer;
    EXPECT_TRUE(answer->ends_with("\n")) << *answer;
  }
}

// The last argument names each instance after Case::name. The cases cover a trailing file, the
// short and valued forms, upper case, and a path that only contains the option text.
INSTANTIATE_TEST_SUITE_P(
    FirstArgument, InformationalAnswer,
    testing::Values(Case{"Version", {"tabrix-desktop", "--version"}, "tabrix-desktop 1.0.0\n"},
                    Case{"Help", {"tabrix-desktop", "--help"}, "Usage: tabrix-desktop [FILE.parquet]\n"},
                    Case{"VersionBeforeAFile", {"tabrix-desktop", "--version", "a.parquet"}, "tabrix-desktop 1.0.0"},
                    Case{"NoArgument", {"tabrix-desktop"}, std::nullopt},
                    Case{"AFile", {"tabrix-desktop", "sales.parquet"}, std::nullopt},
                    Case{"HelpAfterAFile", {"tabrix-desktop", "sales.parquet", "--help"}, std::nullopt},
                    Case{"ShortHelp", {"tabrix-desktop", "-h"}, std::nullopt},
                    Case{"HelpWithAValue", {"tabrix-desktop", "--help=all"}, std::nullopt},
                    Case{"UpperCase", {"tabrix-desktop", "--VERSION"}, std::nullopt},
                    Case{"AFileNamedLikeTheOption", {"tabrix-desktop", "./--version"}, std::nullopt}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tabrix
