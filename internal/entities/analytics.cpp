#include "internal/entities/analytics.h"

#include <cstring>

#include "internal/db/postgres.h"

namespace korvel::entities {

// Period columns are timestamps, except the day of the sales report, which is a date
// ("2025-03-15") and stands for its midnight UTC.
void ReadReportValue(const pqxx::field& f, util::Time& out) {
  out = util::Time{};
  if (f.is_null()) return;
  const char* text = f.c_str();
  if (std::strlen(text) == 10) {
    if (auto day = util::ParseDate(text)) out = *day;
    return;
  }
  out = db::GetTime(f);
}

void ReadReportValue(const pqxx::field& f, double& out) { out = db::GetDouble(f); }
void ReadReportValue(const pqxx::field& f, int64_t& out) { out = db::GetInt(f); }
void ReadReportValue(const pqxx::field& f, util::Uuid& out) { out = db::GetUuid(f); }
void ReadReportValue(const pqxx::field& f, std::string& out) { out = db::GetText(f); }

nlohmann::ordered_json ReportJsonValue(const util::Time& v) { return util::FormatRFC3339(v); }
nlohmann::ordered_json ReportJsonValue(const util::Uuid& v) { return v.ToString(); }

}  // namespace korvel::entities
