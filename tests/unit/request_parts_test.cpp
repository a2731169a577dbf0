// Decoding of request paths, queries and multipart bodies by the transport.

#include <gtest/gtest.h>

#include <string>

#include "internal/app/request_parts.h"

namespace {

using korvel::app::MultipartBoundary;
using korvel::app::ParseMultipart;
using korvel::app::ParseQuery;
using korvel::app::PercentDecode;

TEST(PercentDecode, DecodesValidEscapesAndKeepsTheRest) {
  struct Case {
    const char* in;
    bool plus_is_space;
    std::string out;
  };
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

TEST(Multipart, BoundaryOnlyForFormData) {
  EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary=abc"), "abc");
  EXPECT_EQ(MultipartBoundary("Multipart/Form-Data;boundary=\"a;b c\""), "a;b c");
  EXPECT_FALSE(MultipartBoundary("application/json"));
  EXPECT_FALSE(MultipartBoundary("multipart/form-data"));
  EXPECT_FALSE(MultipartBoundary("multipart/mixed; boundary=abc"));
}

TEST(Multipart, SplitsValuesAndFiles) {
  const std::string body =
      "preamble\r\n--XyZ\r\n"
      "Content-Disposition: form-data; name=\"title\"\r\n\r\n"
      "Hello\r\nworld\r\n"
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"photo\"; filename=\"a;b.png\"\r\n"
      "Content-Type: image/png\r\n\r\n" +
      std::string("\x89PNG\r\n--Xy\0z", 12) + "\r\n--XyZ--\r\n";
  auto parts = ParseMultipart(body, "XyZ");
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->values.count("title"), 1u);
  EXPECT_EQ(parts->values.find("title")->second, "Hello\r\nworld");
  ASSERT_EQ(parts->files.count("photo"), 1u);
  const auto& file = parts->files.find("photo")->second;
  EXPECT_EQ(file.field, "photo");
  EXPECT_EQ(file.filename, "a;b.png");
  EXPECT_EQ(file.content_type, "image/png");
  EXPECT_EQ(file.content, std::string("\x89PNG\r\n--Xy\0z", 12));
}

TEST(Multipart, MalformedBodiesAreRefused) {
  const char* bodies[] = {
      "no delimiter at all",
      "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nno closing delimiter",
      "--b\r\nContent-Disposition: form-data; name=\"a\"",
      "--bjunk",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    EXPECT_FALSE(ParseMultipart(body, "b"));
  }
  auto empty = ParseMultipart("--b--\r\n", "b");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->values.empty() && empty->files.empty());
}

}  // namespace
