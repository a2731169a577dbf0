/*
 * Checks the three journal queries against rules declared as text beside the field names. The
 * constructor builds one rule set per request type. A Validate call opens a RuleChecker on the
 * matching set, feeds it the request's values and returns what Finish reports.
 */
#include "internal/validator/journal_validator.h"

namespace korvel::validator {

// The rule sets are parsed when the validator is built, at start.
class JournalValidatorImpl final : public JournalValidator {
 public:
  // Values meet their rules by name: a string such as "FromSeq" must be spelled the same in this
  // list and in the Validate call that passes the value.
  JournalValidatorImpl()
      : list_{"ListJournalRequest",
              {{"OutletID", "required"},
               {"FromSeq", "required,min=1"},
               {"Limit", "required,min=1,max=1000"}},
              FieldNamesOf<models::ListJournalRequest>()},
        verify_{"VerifyJournalRequest",
                {{"OutletID", "required"}},
                FieldNamesOf<models::VerifyJournalRequest>()},
        export_{"ExportJournalRequest",
                {{"OutletID", "required"}, {"DateFrom", "required"}, {"DateTo", "required"}},
                FieldNamesOf<models::ExportJournalRequest>()} {}

  Status Validate(const models::ListJournalRequest& req) const override {
    RuleChecker c(list_);
    c.Uuid("OutletID", req.outlet_id).Number("FromSeq", req.from_seq).Number("Limit", req.limit);
    return c.Finish();
  }

  Status Validate(const models::VerifyJournalRequest& req) const override {
    RuleChecker c(verify_);
    c.Uuid("OutletID", req.outlet_id);
    return c.Finish();
  }

  Status Validate(const models::ExportJournalRequest& req) const override {
    RuleChecker c(export_);
    c.Uuid("OutletID", req.outlet_id).Text("DateFrom", req.date_from).Text("DateTo", req.date_to);
    return c.Finish();
  }

 private:
  RecordRules list_;
  RecordRules verify_;
  RecordRules export_;
};

std::unique_ptr<JournalValidator> NewJournalValidator() {
  return std::make_unique<JournalValidatorImpl>();
}

}  // namespace korvel::validator
