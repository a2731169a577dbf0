// Decoding of request paths, queries and multipart bodies by the transport.

#include <gtest/gtest.h>

#include <string>

#include "internal/http/request_parts.h"

namespace {

using korvel::http::ParseQuery;
using korvel::http::PercentDecode;

TEST(PercentDecode, DecodesValidEscapesAndKeepsTheRest) {
  struct Case {
    const char* in;
    bool plus_is_space;
    std::string out;
  };
  // Escapes that are malformed or cut short, such as "%zz%" and "%4", come through unchanged. The
  // decoded NUL needs an explicit length of 2, since a plain literal would end at it.
  const Case cases[] = {
      {"/a%20b", false, "/a b"},
      {"/a+b", false, "/a+b"},
      {"a+b", true, "a b"},
      {"%41%62", false, "Ab"},
      {"%zz%", false, "%zz%"},
      {"%4", false, "%4"},
      {"%00x", false, std::string("\0x", 2)},
      {"%ff", false, "\xff"},
      {"100%", true, "100%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(PercentDecode(c.in, c.plus_is_space), c.out);
  }
}

TEST(ParseQuery, SplitsPairsAndDecodesBothSides) {
  // Covers the odd pairs: "flag" has no equals sign and gets an empty value, "=skipped" has an
  // empty key and is dropped, repeated tags are both kept, and "x=1=2" splits at its first equals
  // sign.
  auto q = ParseQuery("page=2&search=caf%C3%A9+latte&flag&=skipped&&tag=a&tag=b&x=1=2");
  EXPECT_EQ(q.count("page"), 1u);
  EXPECT_EQ(q.find("page")->second, "2");
  EXPECT_EQ(q.find("search")->second, "café latte");
  EXPECT_EQ(q.find("flag")->second, "");
  EXPECT_EQ(q.count(""), 0u);
  EXPECT_EQ(q.count("tag"), 2u);
  EXPECT_EQ(q.find("x")->second, "1=2");
  EXPECT_TRUE(ParseQuery("").empty());
}

}  // namespace
