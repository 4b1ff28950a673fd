#include "origin.hpp"

#include <gtest/gtest.h>

namespace tabrix {
namespace {

struct Case {
  const char* uri;
  bool page;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.uri; }

class PageUri : public testing::TestWithParam<Case> {};

TEST_P(PageUri, OnlyThePagesOwnOriginCounts) {
  EXPECT_EQ(is_page_uri(GetParam().uri), GetParam().page) << GetParam().uri;
}

INSTANTIATE_TEST_SUITE_P(
    Uris, PageUri,
    testing::Values(Case{"tabrix://localhost/index.html", true},
                    Case{"tabrix://localhost/assets/index-abc.js", true},
                    Case{"file:///home/user/sales.parquet", false},  // a file dropped outside the drop zone
                    Case{"https://example.com/", false},
                    Case{"tabrix://localhost.example.com/index.html", false},
                    Case{"tabrix://localhost", false},
                    Case{"about:blank", false}));

}  // namespace
}  // namespace tabrix
