// The object-key rules of uploads and the declared rule of the upload form.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "internal/processor/file_processor.h"
#include "internal/util/uuid.h"
#include "internal/validator/file_validator.h"

namespace {

using namespace korvel;

// Both slash kinds end a directory part, so "a/b\c d" is first cut to "c d" and then loses its
// space to give "cd". An empty result is legal here: "dir/" has nothing after its slash, and ".."
// passes through unchanged.
TEST(FileKeys, StoredNameIsTheBaseNameWithoutSpaces) {
  struct Case {
    const char* filename;
    const char* stored;
  };
  const Case cases[] = {
      {"my photo.png", "myphoto.png"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\me\\scan 1.pdf", "scan1.pdf"},
      {"a/b\\c d", "cd"},
      {"   ", ""},
      {"dir/", ""},
      {"..", ".."},
      {"caf\xc3\xa9 menu.pdf", "caf\xc3\xa9menu.pdf"},
  };
  for (const Case& c : cases) {
    // Names the input on failure, since two cases expect the same empty result.
    SCOPED_TRACE(c.filename);
    EXPECT_EQ(processor::StoredFileName(c.filename), c.stored);
  }
  auto org = util::Uuid::Parse("3f2b9c1e-5d4a-4b7e-9c2d-0a1b2c3d4e5f");
  // Must stop the test on failure, because the next statement dereferences org.
  ASSERT_TRUE(org);
  EXPECT_EQ(processor::ObjectKey(*org, "myphoto.png"),
            "/public/3f2b9c1e-5d4a-4b7e-9c2d-0a1b2c3d4e5f_myphoto.png");
}

// Only a dot after the last slash counts as the start of an extension: "/pub.lic/o_README" gets
// its suffix at the very end, while "o_.env" splits before ".env" and so shows two underscores.
TEST(FileKeys, CollisionSuffixGoesBeforeTheLastExtension) {
  struct Case {
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"/public/o_myphoto.png", "/public/o_myphoto_1700000000123456789.png"},
      {"/public/o_archive.tar.gz", "/public/o_archive.tar_1700000000123456789.gz"},
      {"/public/o_README", "/public/o_README_1700000000123456789"},
      {"/public/o_.env", "/public/o__1700000000123456789.env"},
      {"/pub.lic/o_README", "/pub.lic/o_README_1700000000123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(processor::CollisionKey(c.key, 1700000000123456789LL), c.expected);
  }
}

TEST(FileKeys, FileTypeVocabulary) {
  for (const char* type : {"image", "document", "video", "audio", "archive", "other"}) {
    EXPECT_TRUE(processor::IsKnownFileType(type)) << type;
  }
  // Matching is exact, with no case folding or trimming.
  for (const char* type : {"photo", "Image", "", " image"}) {
    EXPECT_FALSE(processor::IsKnownFileType(type)) << type;
  }
  // 10 * 1024 * 1024.
  EXPECT_EQ(processor::kMaxFileSize, 10485760);
}

TEST(FileValidator, FileTypeIsRequired) {
  const std::unique_ptr<validator::FileValidator> v = validator::NewFileValidator();
  contract::UploadFileRequest req;
  auto missing = v->ValidateUploadFileRequest(req);
  // Stops here if validation passed, as there would be no error to read below.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message,
            "Key: 'UploadFileRequest.FileType' Error:Field validation for 'FileType' failed on "
            "the 'required' tag");
  req.file_type = "photo";  // the vocabulary is the processor's rule
  // The same request now passes with only its type set, though IsKnownFileType rejects "photo".
  EXPECT_TRUE(v->ValidateUploadFileRequest(req));
}

}  // namespace
