#pragma once

#include <nlohmann/json.hpp>
#include <optional>

#include "internal/entities/register_session.h"
#include "internal/models/register_session.h"

namespace korvel::mappers {

// The X (final false) or Z (final true) report of a session from the figures the report
// statement read. `grand_total` is the outlet's grand total with this session's net sales;
// the Z report carries the counted cash and its variance from the closed session.
models::SessionReport ReportOfSession(const entities::RegisterSession& session,
                                      const entities::SessionFigures& figures, double grand_total,
                                      bool final);

// The grand total a live X report shows: the outlet's closed sessions and this one, at cents.
double GrandTotalWithSession(const entities::SessionTotals& totals);

// The session as the routes show it, with its report when one is given.
models::RegisterSessionResponse SessionWithReport(const entities::RegisterSession& session,
                                                  std::optional<nlohmann::ordered_json> report);

}  // namespace korvel::mappers
