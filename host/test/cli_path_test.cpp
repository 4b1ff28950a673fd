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

struct ProblemCase {
  std::vector<std::string> args;
  std::optional<CliProblem> expected;
};

void PrintTo(const ProblemCase& c, std::ostream* os) { PrintTo(Case{c.args, std::nullopt}, os); }

class CliProblemOf : public testing::TestWithParam<ProblemCase> {};

// Every first argument is either taken or named with its problem, so the page can say why it shows nothing.
TEST_P(CliProblemOf, NamesWhatIsWrongWithAnArgumentNotTaken) {
  EXPECT_EQ(cli_file_problem(GetParam().args), GetParam().expected);
  if (GetParam().args.size() >= 2) {
    EXPECT_NE(cli_file_path(GetParam().args).has_value(), GetParam().expected.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CliProblemOf,
    testing::Values(ProblemCase{{"tabrix-desktop"}, std::nullopt},
                    ProblemCase{{"tabrix-desktop", "data/sales.parquet"}, std::nullopt},
                    ProblemCase{{"tabrix-desktop", "/proc/self/status"}, CliProblem{"/proc/self/status", kNotParquetName}},
                    ProblemCase{{"tabrix-desktop", "/no-such-folder/SALES.PARQUET", "b.parquet"},
                                CliProblem{"/no-such-folder/SALES.PARQUET", "No such file or directory"}},
                    ProblemCase{{"tabrix-desktop", "/tmp/"}, CliProblem{"/tmp/", "Is a directory"}},
                    // The invalid byte becomes U+FFFD, so the name can still be shown.
                    ProblemCase{{"tabrix-desktop", "caf\xe9.parquet"}, CliProblem{"caf\xef\xbf\xbd.parquet", kNotUtf8}}));

}  // namespace
}  // namespace tabrix
