#pragma once

#include <string>

#include "tests/support/test_database.h"

namespace korvel::testing {

// Stands in for a concurrent writer that stores a clashing row between a processor's check and
// its write: a trigger in the test's own database inserts, before each top-level insert or
// update of `table`, a copy of the new row under a fresh id. `adjust_copy` is PL/pgSQL run on
// the record `copy` first (e.g. "copy.sku := NULL;"), so that a test picks the unique index
// the copy collides with. The copy is part of the refused statement and goes with it.
inline void AddClashingWriter(TestDatabase& tdb, const std::string& table,
                              const std::string& adjust_copy = "") {
  const std::string fn = "clash_" + table;
  tdb.Exec("CREATE FUNCTION " + fn + "() RETURNS trigger LANGUAGE plpgsql AS $$ DECLARE copy " +
           table + "%ROWTYPE; BEGIN IF pg_trigger_depth() = 1 THEN copy := NEW; " +
           "copy.id := gen_random_uuid(); " + adjust_copy + " INSERT INTO " + table +
           " SELECT (copy).*; END IF; RETURN NEW; END $$; CREATE TRIGGER " + fn +
           " BEFORE INSERT OR UPDATE ON " + table + " FOR EACH ROW EXECUTE FUNCTION " + fn + "();");
}

}  // namespace korvel::testing
