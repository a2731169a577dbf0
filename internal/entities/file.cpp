/*
 * Gives File the empty default rule that PrepareForInsert calls unconditionally.
 */
#include "internal/entities/file.h"

namespace korvel::entities {

void File::ApplyInsertDefaults() {}

}  // namespace korvel::entities
