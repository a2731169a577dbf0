// Request checks of categories, products and variants: the first failed rule wins, with its
// message and code; lengths count bytes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "internal/validator/category_validator.h"
#include "internal/validator/product_validator.h"
#include "internal/validator/product_variant_validator.h"

namespace korvel::validator {
namespace {

// An expected outcome: empty message means the request passes.
struct Expect {
  std::string message;
  // In the tables below, 303 goes with messages saying that something is required or must be
  // provided, and 310 with the other refusals.
  std::string code;
};

// A failed ASSERT here returns from this helper only, so the calling test goes on with its next
// case. It also stops before error() is read on a status that holds no error.
void ExpectOutcome(const Status& got, const Expect& want, const std::string& label) {
  if (want.message.empty()) {
    EXPECT_TRUE(got.has_value()) << label << ": " << (got ? "" : got.error().message);
    return;
  }
  ASSERT_FALSE(got.has_value()) << label << ": passed, wanted " << want.message;
  EXPECT_EQ(got.error().message, want.message) << label;
  EXPECT_EQ(got.error().code, want.code) << label;
}

// The longest accepted name and the shortest one refused for its length.
const std::string k255(255, 'a');
const std::string k256(256, 'a');
// 128 two-byte characters: 256 bytes but only 128 characters.
std::string TwoByteChars(size_t n) {
  std::string s;
  // Each round adds the two UTF-8 bytes of one character, so the result holds 2 * n bytes.
  for (size_t i = 0; i < n; ++i) s += "\xC3\xA9";
  return s;
}

// Each case starts from a valid request and varies it through `edit`, so the outcome comes from
// the edited fields alone.
TEST(CategoryValidatorTest, CreateRules) {
  const std::unique_ptr<validator::CategoryValidator> v = validator::NewCategoryValidator();
  using Req = contract::CreateCategoryRequest;
  struct Case {
    std::string label;
    std::function<void(Req&)> edit;
    Expect want;
  };
  // White space is treated in two ways for business_type: a value made only of it passes, but "
  // bar" is refused because the comparison with the known words does not trim.
  const std::vector<Case> cases = {
      {"valid", [](Req&) {}, {}},
      {"spaces-only name", [](Req& r) { r.name = "  \t "; }, {"name is required", "303"}},
      // NO-BREAK SPACE, EM SPACE and IDEOGRAPHIC SPACE are white space too.
      {"unicode-spaces-only name",
       [](Req& r) { r.name = "\xC2\xA0\xE2\x80\x83\xE3\x80\x80"; },
       {"name is required", "303"}},
      {"name with a no-break space inside",
       [](Req& r) {
         // The literal is split because a hex escape takes in all hex digits that follow it:
         // joined, the D of "Drinks" would become part of the \xA0 escape.
         r.name =
             "Hot\xC2\xA0"
             "Drinks";
       },
       {}},
      {"255-byte name", [](Req& r) { r.name = k255; }, {}},
      {"256-byte name",
       [](Req& r) { r.name = k256; },
       {"name must be between 1 and 255 characters", "310"}},
      {"128 two-byte chars count as bytes",
       [](Req& r) { r.name = TwoByteChars(128); },
       {"name must be between 1 and 255 characters", "310"}},
      {"description 1001 bytes",
       [](Req& r) { r.description = std::string(1001, 'd'); },
       {"description cannot exceed 1000 characters", "310"}},
      {"description 1000 bytes", [](Req& r) { r.description = std::string(1000, 'd'); }, {}},
      {"cafe", [](Req& r) { r.business_type = "cafe"; }, {}},
      {"wrong case", [](Req& r) { r.business_type = "Cafe"; }, {"invalid business_type", "310"}},
      {"other word", [](Req& r) { r.business_type = "hotel"; }, {"invalid business_type", "310"}},
      {"padded valid value is compared untrimmed",
       [](Req& r) { r.business_type = " bar"; },
       {"invalid business_type", "310"}},
      {"blank business type passes", [](Req& r) { r.business_type = "   "; }, {}},
      {"no-break-space business type passes", [](Req& r) { r.business_type = "\xC2\xA0"; }, {}},
      {"name rule wins over later ones",
       [](Req& r) {
         // Both fields are wrong, so the expected message shows which rule is answered first.
         r.name = "";
         r.business_type = "nope";
       },
       {"name is required", "303"}},
  };
  for (const auto& c : cases) {
    Req req;
    req.name = "Drinks";
    c.edit(req);
    ExpectOutcome(v->ValidateCreateCategoryRequest(&req), c.want, c.label);
  }
  // A null request gets an ordinary refusal, so the validator has to test the pointer before
  // reading a field.
  ExpectOutcome(v->ValidateCreateCategoryRequest(nullptr), {"request body is required", "303"},
                "no request");
}

// An update is judged by which fields are given. An empty metadata object counts as given and
// passes alone, while a blank name is refused with 310, not with the 303 that creation gives.
TEST(CategoryValidatorTest, UpdateRules) {
  const std::unique_ptr<validator::CategoryValidator> v = validator::NewCategoryValidator();
  using Req = contract::UpdateCategoryRequest;
  struct Case {
    std::string label;
    std::function<void(Req&)> edit;
    Expect want;
  };
  const std::vector<Case> cases = {
      {"nothing given", [](Req&) {}, {"at least one field must be provided for update", "303"}},
      {"only empty metadata", [](Req& r) { r.metadata = nlohmann::json::object(); }, {}},
      {"blank name", [](Req& r) { r.name = " "; }, {"name cannot be empty", "310"}},
      {"ideographic-space name",
       [](Req& r) { r.name = "\xE3\x80\x80"; },
       {"name cannot be empty", "310"}},
      {"long name",
       [](Req& r) { r.name = k256; },
       {"name must be between 1 and 255 characters", "310"}},
      {"long description",
       [](Req& r) { r.description = std::string(1001, 'd'); },
       {"description cannot exceed 1000 characters", "310"}},
      {"bad business type",
       [](Req& r) { r.business_type = "RETAIL"; },
       {"invalid business_type", "310"}},
      {"good business type only", [](Req& r) { r.business_type = "retail"; }, {}},
  };
  for (const auto& c : cases) {
    // No baseline is filled in here, because a preset field would hide the refusal of an update
    // that gives nothing.
    Req req;
    c.edit(req);
    ExpectOutcome(v->ValidateUpdateCategoryRequest(&req), c.want, c.label);
  }
}

TEST(CategoryValidatorTest, ListRules) {
  const std::unique_ptr<validator::CategoryValidator> v = validator::NewCategoryValidator();
  struct Case {
    int64_t page;
    int64_t limit;
    std::string business_type;
    Expect want;
  };
  // Limits are probed around the ends of the range 1 to 100, so 100 passes while 0 and 101 fail;
  // the lowest accepted page is 1.
  const std::vector<Case> cases = {
      {1, 10, "", {}},
      {0, 10, "", {"page must be at least 1", "310"}},
      {1, 0, "", {"limit must be between 1 and 100", "310"}},
      {1, 101, "", {"limit must be between 1 and 100", "310"}},
      {1, 100, "bar", {}},
      {1, 10, "pub", {"invalid business_type", "310"}},
  };
  for (const auto& c : cases) {
    contract::ListCategoriesRequest req;
    req.page = c.page;
    req.limit = c.limit;
    // An empty string in the table stands for no filter: the field is left unset rather than set
    // to empty text.
    if (!c.business_type.empty()) req.business_type = c.business_type;
    ExpectOutcome(v->ValidateListCategoriesRequest(&req), c.want,
                  "page " + std::to_string(c.page) + " limit " + std::to_string(c.limit));
  }
  ExpectOutcome(v->ValidateListCategoriesRequest(nullptr), {"request is required", "303"}, "none");
}

// Prices, costs, stock and reorder levels may be zero but not below it, and the texts with a limit
// are tried one byte past it, such as 101 for a sku of at most 100. Unlike for categories,
// business_type is not held to a list of words, so "hotel" passes.
TEST(ProductValidatorTest, CreateRules) {
  const std::unique_ptr<validator::ProductValidator> v = validator::NewProductValidator();
  using Req = contract::CreateProductRequest;
  struct Case {
    std::string label;
    std::function<void(Req&)> edit;
    Expect want;
  };
  const std::vector<Case> cases = {
      {"valid", [](Req&) {}, {}},
      {"nil category",
       [](Req& r) { r.category_id = util::Uuid(); },
       {"category_id is required", "303"}},
      {"blank name", [](Req& r) { r.name = " "; }, {"name is required", "303"}},
      {"no-break-space name", [](Req& r) { r.name = "\xC2\xA0 "; }, {"name is required", "303"}},
      {"long name",
       [](Req& r) { r.name = k256; },
       {"name must be between 1 and 255 characters", "310"}},
      {"negative price", [](Req& r) { r.price = -0.01; }, {"price must be non-negative", "310"}},
      {"negative cost", [](Req& r) { r.cost = -1; }, {"cost must be non-negative", "310"}},
      {"zero price and cost",
       [](Req& r) {
         r.price = 0;
         r.cost = 0;
       },
       {}},
      {"long sku",
       [](Req& r) { r.sku = std::string(101, 's'); },
       {"sku cannot exceed 100 characters", "310"}},
      {"empty sku", [](Req& r) { r.sku = ""; }, {}},
      {"long description",
       [](Req& r) { r.description = std::string(1001, 'd'); },
       {"description cannot exceed 1000 characters", "310"}},
      {"long image url",
       [](Req& r) { r.image_url = std::string(501, 'u'); },
       {"image_url cannot exceed 500 characters", "310"}},
      {"long printer type",
       [](Req& r) { r.printer_type = std::string(51, 'p'); },
       {"printer_type cannot exceed 50 characters", "310"}},
      {"any business type", [](Req& r) { r.business_type = "hotel"; }, {}},
      {"negative initial stock",
       [](Req& r) { r.initial_stock = -1; },
       {"initial_stock must be non-negative", "310"}},
      {"negative reorder level",
       [](Req& r) { r.reorder_level = -3; },
       {"reorder_level must be non-negative", "310"}},
      {"zero stock and level",
       [](Req& r) {
         r.initial_stock = 0;
         r.reorder_level = 0;
       },
       {}},
      {"price rule comes before cost rule",
       [](Req& r) {
         // With both negative, the price message comes back, so moving the cost check ahead of the
         // price check would fail this case.
         r.price = -1;
         r.cost = -1;
       },
       {"price must be non-negative", "310"}},
  };
  for (const auto& c : cases) {
    Req req;
    // Category, name and price are valid before the edit; since the first failed rule is answered,
    // a bad value left here could mask the rule under test.
    req.category_id = util::Uuid::NewV4();
    req.name = "Latte";
    req.price = 3.5;
    c.edit(req);
    ExpectOutcome(v->ValidateCreateProductRequest(&req), c.want, c.label);
  }
  ExpectOutcome(v->ValidateCreateProductRequest(nullptr), {"request body is required", "303"},
                "no request");
}

// One given field is enough, as business_type, metadata or reorder_level alone show. An empty
// printer_type is accepted, but an empty name is not.
TEST(ProductValidatorTest, UpdateRules) {
  const std::unique_ptr<validator::ProductValidator> v = validator::NewProductValidator();
  using Req = contract::UpdateProductRequest;
  struct Case {
    std::string label;
    std::function<void(Req&)> edit;
    Expect want;
  };
  const std::vector<Case> cases = {
      {"nothing given", [](Req&) {}, {"at least one field must be provided for update", "303"}},
      {"only business type", [](Req& r) { r.business_type = "anything"; }, {}},
      {"only empty metadata", [](Req& r) { r.metadata = nlohmann::json::object(); }, {}},
      {"only reorder level", [](Req& r) { r.reorder_level = 4; }, {}},
      {"negative reorder level",
       [](Req& r) { r.reorder_level = -1; },
       {"reorder_level must be non-negative", "310"}},
      {"blank name", [](Req& r) { r.name = ""; }, {"name cannot be empty", "310"}},
      {"em-space name", [](Req& r) { r.name = "\xE2\x80\x83"; }, {"name cannot be empty", "310"}},
      {"negative price", [](Req& r) { r.price = -2; }, {"price must be non-negative", "310"}},
      {"negative cost", [](Req& r) { r.cost = -2; }, {"cost must be non-negative", "310"}},
      {"empty printer type", [](Req& r) { r.printer_type = ""; }, {}},
  };
  for (const auto& c : cases) {
    Req req;
    c.edit(req);
    ExpectOutcome(v->ValidateUpdateProductRequest(&req), c.want, c.label);
  }
}

TEST(ProductValidatorTest, ListRules) {
  const std::unique_ptr<validator::ProductValidator> v = validator::NewProductValidator();
  struct Case {
    std::string label;
    // Optional, so that a missing bound stays distinct from a bound of 0.
    std::optional<double> min;
    std::optional<double> max;
    Expect want;
  };
  // The bounds may be equal: 5 to 5 passes and 10 to 5 is refused. Each bound is also checked for
  // its sign when the other is absent.
  const std::vector<Case> cases = {
      {"no bounds", std::nullopt, std::nullopt, {}},
      {"equal bounds", 5.0, 5.0, {}},
      {"negative min", -1.0, std::nullopt, {"min_price must be non-negative", "310"}},
      {"negative max", std::nullopt, -1.0, {"max_price must be non-negative", "310"}},
      {"min above max", 10.0, 5.0, {"min_price cannot be greater than max_price", "310"}},
  };
  for (const auto& c : cases) {
    // Page and limit keep their defaults, which must be valid for the price rules to decide the
    // outcome; the case without bounds shows that they are.
    contract::ListProductsRequest req;
    req.price_min = c.min;
    req.price_max = c.max;
    ExpectOutcome(v->ValidateListProductsRequest(&req), c.want, c.label);
  }
  contract::ListProductsRequest paging;
  paging.limit = 101;
  ExpectOutcome(v->ValidateListProductsRequest(&paging), {"limit must be between 1 and 100", "310"},
                "limit 101");
  // The limit goes back into range before the page is broken, so that the page rule alone can
  // refuse the request.
  paging.limit = 10;
  paging.page = 0;
  ExpectOutcome(v->ValidateListProductsRequest(&paging), {"page must be at least 1", "310"},
                "page 0");
}

// The later create requests are copies of one that passes, each with a single field changed, so a
// refusal can be put down to that field.
TEST(ProductVariantValidatorTest, CreateAndUpdateRules) {
  const std::unique_ptr<validator::ProductVariantValidator> v =
      validator::NewProductVariantValidator();
  contract::CreateProductVariantRequest create;
  create.product_id = util::Uuid::NewV4();
  create.name = "Large";
  // Below zero is allowed for a modifier, whereas a product's own price of -0.01 is refused.
  create.price_modifier = -1.5;
  ExpectOutcome(v->ValidateCreateProductVariantRequest(&create), {}, "negative modifier passes");

  auto missing_product = create;
  // A default-made Uuid is the nil value, which counts as no product given.
  missing_product.product_id = util::Uuid();
  ExpectOutcome(v->ValidateCreateProductVariantRequest(&missing_product),
                {"product_id is required", "303"}, "nil product");
  auto blank = create;
  blank.name = "  ";
  ExpectOutcome(v->ValidateCreateProductVariantRequest(&blank), {"name is required", "303"},
                "blank name");
  // An ideographic space and a no-break space: the blank check looks past ASCII white space.
  blank.name = "\xE3\x80\x80\xC2\xA0";
  ExpectOutcome(v->ValidateCreateProductVariantRequest(&blank), {"name is required", "303"},
                "unicode-spaces-only name");
  auto long_name = create;
  long_name.name = k256;
  ExpectOutcome(v->ValidateCreateProductVariantRequest(&long_name),
                {"name must be between 1 and 255 characters", "310"}, "long name");
  ExpectOutcome(v->ValidateCreateProductVariantRequest(nullptr),
                {"request body is required", "303"}, "no request");

  contract::UpdateProductVariantRequest update;
  ExpectOutcome(v->ValidateUpdateProductVariantRequest(&update),
                {"at least one field must be provided for update", "303"}, "empty update");
  // The same object is used from here on, so cost stays set and the refusals below come from the
  // name, not from the update being empty.
  update.cost = 2;
  ExpectOutcome(v->ValidateUpdateProductVariantRequest(&update), {}, "only cost");
  update.name = "";
  ExpectOutcome(v->ValidateUpdateProductVariantRequest(&update), {"name cannot be empty", "310"},
                "blank name");
  // U+0085 and U+2028 are line breaks rather than spaces, yet a name made only of them still
  // counts as empty.
  update.name = "\xC2\x85\xE2\x80\xA8";
  ExpectOutcome(v->ValidateUpdateProductVariantRequest(&update), {"name cannot be empty", "310"},
                "NEL and line separator name");
}

}  // namespace
}  // namespace korvel::validator
