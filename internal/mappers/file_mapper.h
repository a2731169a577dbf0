/*
 * Declares the conversion of stored files to replies, singly or as a list in input order.
 */
#pragma once

#include <vector>

#include "internal/entities/file.h"
#include "internal/models/file.h"

namespace korvel::mappers {

models::FileResponse FileEntityToResponse(const entities::File& file);
std::vector<models::FileResponse> FileEntitiesToResponses(const std::vector<entities::File>& files);

}  // namespace korvel::mappers
