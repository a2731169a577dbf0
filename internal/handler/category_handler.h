/*
 * Declares the HTTP entry points for categories, which pass checked input on to the category
 * service.
 */
#pragma once

#include "internal/http/http.h"
#include "internal/service/category_service.h"
#include "internal/validator/category_validator.h"

namespace korvel::handler {

// POST/GET /api/v1/categories, GET/PUT/DELETE /api/v1/categories/:id.
class CategoryHandler {
 public:
  CategoryHandler(const service::CategoryService& service,
                  const validator::CategoryValidator& validator)
      : service_(service), validator_(validator) {}

  void CreateCategory(http::Request& req, http::Response& res) const;
  void ListCategories(http::Request& req, http::Response& res) const;
  void GetCategory(http::Request& req, http::Response& res) const;
  void UpdateCategory(http::Request& req, http::Response& res) const;
  void DeleteCategory(http::Request& req, http::Response& res) const;

 private:
  // Service and validator are held by reference, not owned, so both must outlive the handler. It
  // has no other state, and its methods keep per-request data in locals.
  const service::CategoryService& service_;
  const validator::CategoryValidator& validator_;
};

}  // namespace korvel::handler
