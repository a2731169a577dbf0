// Receipt-printer settings of an outlet over HTTP: defaults for missing rows, partial updates of
// single keys, stored empty strings, the direct reply shapes and tenant scope.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/e2e/tenant_fixture.h"

namespace korvel::testing {
namespace {

using nlohmann::json;

// Each test makes its own tenants, sends GET or PUT requests for an outlet's settings and compares
// the JSON replies with literal values. A reply is a merged view in which defaults stand in for
// absent keys, so it can't show what is stored. For that the tests count rows of outlet_settings
// directly. After a refused PUT, a count of zero shows that nothing was written.
class PrinterSettingsTest : public TenantSuite {
 protected:
  static std::string PathOf(const std::string& outlet_id) {
    return "/api/v1/outlets/printer-setting/" + outlet_id;
  }
  // Both arguments are pasted into the SQL as raw text, so pass only ids made by the fixture or
  // literals from this file. The default condition "true" counts all rows of the outlet.
  static int64_t Rows(const std::string& outlet_id, const std::string& condition = "true") {
    return Db().Count("SELECT count(*) FROM outlet_settings WHERE outlet_id = '" + outlet_id +
                      "' AND " + condition);
  }
  static void ExpectDirectError(const HttpReply& r, int status, const std::string& error,
                                const std::string& message) {
    EXPECT_EQ(r.status, status) << r.body;
    // The whole object is compared, so an extra field fails as surely as a wrong one. The code
    // field stays 0 whatever the HTTP status is.
    EXPECT_EQ(r.Json(), (json{{"error", error}, {"message", message}, {"code", 0}})) << r.body;
  }
};

TEST_F(PrinterSettingsTest, MissingRowsReadAsDefaults) {
  Tenant t = NewTenant();
  HttpReply r = t.client->Get(PathOf(t.outlet_id));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.Json(), (json{{"message", ""},
                            {"data",
                             {{"outlet_name", t.outlet_name},
                              {"address", ""},
                              {"phone_number", ""},
                              {"paper_size", "80mm"},
                              {"footer", "Thank you for your purchase!"},
                              {"footer_hashtag", "#ThankYou"}}}}));
  // Reading must not store the defaults it returns.
  EXPECT_EQ(Rows(t.outlet_id), 0);
}

TEST_F(PrinterSettingsTest, PartialUpdateWritesOnlyGivenKeysAndKeepsEmptyStrings) {
  Tenant t = NewTenant();
  // A null counts as a key not given: address is sent, yet only the paper_size row exists
  // afterwards.
  HttpReply first =
      t.client->Put(PathOf(t.outlet_id), json{{"paper_size", "58mm"}, {"address", nullptr}});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.Json()["data"]["paper_size"], "58mm");
  EXPECT_EQ(first.Json()["data"]["footer"], "Thank you for your purchase!");
  EXPECT_EQ(Rows(t.outlet_id), 1);

  // Writing the key again updates its one row.
  ASSERT_EQ(t.client->Put(PathOf(t.outlet_id), json{{"paper_size", "A4"}}).status, 200);
  // The stored key has a printer_ prefix that the request field lacks.
  EXPECT_EQ(Rows(t.outlet_id, "key = 'printer_paper_size' AND value = 'A4'"), 1);
  EXPECT_EQ(Rows(t.outlet_id), 1);

  // The outlet name default follows renames of the outlet.
  Db().Exec("UPDATE outlets SET name = 'Renamed' WHERE id = '" + t.outlet_id + "'");
  // Unlike null, an empty string is a value to store, so the footer must stay empty in this reply
  // and in the later GET instead of falling back to the default.
  HttpReply empty_footer = t.client->Put(PathOf(t.outlet_id), json{{"footer", ""}});
  ASSERT_EQ(empty_footer.status, 200) << empty_footer.body;
  json data = empty_footer.Json()["data"];
  EXPECT_EQ(data["footer"], "");
  EXPECT_EQ(data["outlet_name"], "Renamed");
  EXPECT_EQ(data["footer_hashtag"], "#ThankYou");
  EXPECT_EQ(t.client->Get(PathOf(t.outlet_id)).Json()["data"]["footer"], "");

  // An empty object is a valid update that changes nothing. The two rows counted below are the
  // paper size and the footer from the earlier requests.
  HttpReply nothing = t.client->Put(PathOf(t.outlet_id), json::object());
  ASSERT_EQ(nothing.status, 200) << nothing.body;
  EXPECT_EQ(nothing.Json()["data"], data);
  EXPECT_EQ(Rows(t.outlet_id), 2);
}

TEST_F(PrinterSettingsTest, RefusalsUseTheDirectShape) {
  Tenant t = NewTenant();
  // The body is checked before the path.
  ExpectDirectError(t.client->Put(PathOf("not-a-uuid"), json{{"footer", 5}}), 400,
                    "Invalid request body", "json: field \"footer\" must be a string");
  ExpectDirectError(t.client->Put(PathOf("not-a-uuid"), json{{"footer", "x"}}), 400,
                    "Invalid outlet ID", "Outlet ID must be a valid UUID");
  ExpectDirectError(t.client->Get(PathOf("not-a-uuid")), 400, "Invalid outlet ID",
                    "Outlet ID must be a valid UUID");

  // This id is well formed, so it passes the UUID check and fails only at the lookup, which
  // answers 500 and not 404.
  const std::string unknown = "00000000-0000-4000-8000-000000000001";
  ExpectDirectError(t.client->Put(PathOf(unknown), json{{"footer", "x"}}), 500,
                    "Failed to update printer settings", "outlet not found: record not found");
  ExpectDirectError(t.client->Get(PathOf(unknown)), 500, "Failed to get printer settings",
                    "outlet not found: record not found");
  EXPECT_EQ(Rows(unknown), 0);
}

TEST_F(PrinterSettingsTest, AnotherOrganizationsOutletIsMissingAndUntouched) {
  Tenant a = NewTenant();
  Tenant b = NewTenant();
  // The outlet exists, but the caller gets the same reply as for an unknown id and so can't learn
  // that it does.
  ExpectDirectError(a.client->Put(PathOf(b.outlet_id), json{{"footer", "hijacked"}}), 500,
                    "Failed to update printer settings", "outlet not found: record not found");
  ExpectDirectError(a.client->Get(PathOf(b.outlet_id)), 500, "Failed to get printer settings",
                    "outlet not found: record not found");
  EXPECT_EQ(Rows(b.outlet_id), 0);
  EXPECT_EQ(b.client->Get(PathOf(b.outlet_id)).Json()["data"]["footer"],
            "Thank you for your purchase!");
}

}  // namespace
}  // namespace korvel::testing
