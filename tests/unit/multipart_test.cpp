// Reading multipart/form-data bodies: parts, file names, content types, and refusals of
// bodies that do not follow their boundaries.

#include <gtest/gtest.h>

#include <string>

#include "internal/util/multipart.h"

namespace {

using korvel::util::ParseMultipartForm;
using namespace std::string_literals;

// With this boundary, a part starts after a line --XyZ and the body ends at --XyZ--.
constexpr const char* kType = "multipart/form-data; boundary=XyZ";

// The s suffix on the last literal covers the whole joined text and keeps the zero byte inside the
// file; without it the body would end there.
TEST(Multipart, ReadsFileAndTextParts) {
  const std::string body =
      "preamble to ignore\r\n"
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"file_type\"\r\n\r\n"
      "image\r\n"
      "--XyZ\r\n"
      "content-disposition: form-data; name=\"file\"; filename=\"my \\\"best\\\" photo.png\"\r\n"
      "Content-Type: image/png\r\n\r\n"
      "\x89PNG\r\n--XyZnot-a-boundary\r\n\0end\r\n"
      "--XyZ\r\n"
      "Content-Disposition: form-data; name=\"doc\"; filename=\"C:\\Users\\a.txt\"\r\n\r\n"
      "\r\n"
      "--XyZ--\r\n"
      "epilogue"s;
  auto form = ParseMultipartForm(kType, body);
  ASSERT_TRUE(form) << form.error().message;
  // Three parts: the text before the first boundary and after the closing one makes none.
  ASSERT_EQ(form->parts.size(), 3u);
  EXPECT_EQ(form->Value("file_type"), "image");
  // A part is either a file or a text field: File finds no text field, and Value below finds no
  // file.
  EXPECT_EQ(form->File("file_type"), nullptr);

  const auto* file = form->File("file");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->filename, "my \"best\" photo.png");
  EXPECT_EQ(file->content_type, "image/png");
  // The 31 bytes include a line that begins with --XyZ but goes on with other text, so it is
  // content and not a boundary. The line break just before the real boundary belongs to the
  // boundary and is left out.
  EXPECT_EQ(file->content, std::string_view("\x89PNG\r\n--XyZnot-a-boundary\r\n\0end", 31));
  EXPECT_FALSE(form->Value("file"));

  const auto* doc = form->File("doc");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->filename, "C:\\Users\\a.txt");  // backslashes before ordinary letters stay
  EXPECT_EQ(doc->content_type, "");
  // The line break after the blank line is the one that belongs to the closing boundary, so the
  // content is empty.
  EXPECT_EQ(doc->content, "");
}

TEST(Multipart, ContentTypeParameters) {
  // A boundary with a space has to be quoted in the content type but appears bare in the body. The
  // part name is unquoted here, and the body ends without a line break.
  const std::string body = "--a b\r\nContent-Disposition: form-data; name=x\r\n\r\n1\r\n--a b--";
  for (const char* type : {"multipart/form-data; boundary=\"a b\"",
                           "Multipart/Form-Data;charset=utf-8;BOUNDARY=\"a b\""}) {
    SCOPED_TRACE(type);
    auto form = ParseMultipartForm(type, body);
    ASSERT_TRUE(form) << form.error().message;
    EXPECT_EQ(form->Value("x"), "1");
  }
  // A part with an empty file name is a text field.
  auto empty_name = ParseMultipartForm(
      kType,
      "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"\"\r\n\r\nv\r\n"
      "--XyZ--");
  ASSERT_TRUE(empty_name);
  EXPECT_EQ(empty_name->File("file"), nullptr);
  EXPECT_EQ(empty_name->Value("file"), "v");
  // No parts at all.
  auto none = ParseMultipartForm(kType, "--XyZ--\r\n");
  // A closing boundary alone is a valid form with no parts, unlike an empty body, which is refused
  // below.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->parts.empty());
}

TEST(Multipart, RefusesWhatDoesNotFollowTheBoundaries) {
  struct Case {
    const char* name;
    std::string content_type;
    std::string body;
    const char* error;
  };
  // Each case breaks one rule and expects its own message. The long boundary has 71 characters,
  // one more than the 70 allowed. Junk after --XyZ is an error here because it follows the opening
  // boundary, whereas inside a part it is content.
  const Case cases[] = {
      {"json", "application/json", "{}", "request content type is not multipart/form-data"},
      {"no content type", "", "", "request content type is not multipart/form-data"},
      {"no boundary", "multipart/form-data", "",
       "multipart: no valid boundary in the content type"},
      {"boundary too long", "multipart/form-data; boundary=" + std::string(71, 'b'), "",
       "multipart: no valid boundary in the content type"},
      {"empty body", kType, "", "multipart: no opening boundary"},
      {"other boundary", kType, "--Other\r\n\r\nx\r\n--Other--", "multipart: no opening boundary"},
      {"no closing boundary", kType,
       "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue",
       "multipart: unexpected end of body"},
      {"unterminated headers", kType, "--XyZ\r\nContent-Disposition: form-data; name=\"a\"",
       "multipart: unterminated part headers"},
      {"no disposition", kType, "--XyZ\r\nContent-Type: text/plain\r\n\r\nv\r\n--XyZ--",
       "multipart: part without a form-data Content-Disposition"},
      {"garbage after boundary", kType, "--XyZjunk\r\n", "multipart: malformed boundary line"},
      {"header without colon", kType, "--XyZ\r\nbroken header\r\n\r\nv\r\n--XyZ--",
       "multipart: malformed part header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = ParseMultipartForm(c.content_type, c.body);
    // The error is there to read only when parsing failed, so this must be an ASSERT; it ends the
    // whole test, and later cases do not run.
    ASSERT_FALSE(form);
    EXPECT_EQ(form.error().message, c.error);
  }
}

}  // namespace
