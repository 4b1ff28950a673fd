#include "cli_path.hpp"

#include <gtest/gtest.h>

namespace tabrix {
namespace {

struct Case {
  std::vector<std::string> args;
  std::optional<std::string> expected;
};

// Names the test after its arguments, with bytes outside ASCII escaped.
void PrintTo(const Case& c, std::ostream* os) {
  if (c.args.size() < 2) *os << "no argument";
  for (std::size_t i = 1; i < c.args.size(); ++i) {
    if (i > 1) *os << ' ';
    for (unsigned char ch : c.args[i]) {
      if (ch < 0x80) *os << ch;
      else *os << "\\x" << std::hex << static_cast<int>(ch) << std::dec;
    }
  }
}

class CliPath : public testing::TestWithParam<Case> {};

TEST_P(CliPath, AnswersFromTheFirstArgumentOnly) {
  EXPECT_EQ(cli_file_path(GetParam().args), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CliPath,
    testing::Values(Case{{"tabrix-desktop"}, std::nullopt},
                    Case{{"tabrix-desktop", "data/sales.parquet"}, "data/sales.parquet"},
                    Case{{"tabrix-desktop", "SALES.PARQUET"}, std::nullopt},
                    Case{{"tabrix-desktop", "sales.parquet.bak"}, std::nullopt},
                    Case{{"tabrix-desktop", ".parquet"}, ".parquet"},
                    Case{{"tabrix-desktop", "parquet"}, std::nullopt},
                    Case{{"tabrix-desktop", "a.csv", "b.parquet"}, std::nullopt},
                    Case{{"tabrix-desktop", "a.parquet", "b.csv"}, "a.parquet"},
                    // Not UTF-8: it could not travel back as the same text.
                    Case{{"tabrix-desktop", "caf\xe9.parquet"}, std::nullopt}));

}  // namespace
}  // namespace tabrix
