#include "internal/validator/journal_validator_impl.h"

namespace korvel::validator {

JournalValidatorImpl::JournalValidatorImpl()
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

Status JournalValidatorImpl::Validate(const models::ListJournalRequest& req) const {
  RuleChecker c(list_);
  c.Uuid("OutletID", req.outlet_id).Number("FromSeq", req.from_seq).Number("Limit", req.limit);
  return c.Finish();
}

Status JournalValidatorImpl::Validate(const models::VerifyJournalRequest& req) const {
  RuleChecker c(verify_);
  c.Uuid("OutletID", req.outlet_id);
  return c.Finish();
}

Status JournalValidatorImpl::Validate(const models::ExportJournalRequest& req) const {
  RuleChecker c(export_);
  c.Uuid("OutletID", req.outlet_id).Text("DateFrom", req.date_from).Text("DateTo", req.date_to);
  return c.Finish();
}

}  // namespace korvel::validator
