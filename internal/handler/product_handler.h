/*
 * Declares the HTTP entry points for products: five const methods that each take a request and a
 * response to fill, sharing one product service and one validator.
 */
#pragma once

#include "internal/http/http.h"
#include "internal/service/product_service.h"
#include "internal/validator/product_validator.h"

namespace korvel::handler {

// POST/GET /api/v1/products, GET/PUT/DELETE /api/v1/products/:id.
class ProductHandler {
 public:
  ProductHandler(const service::ProductService& service,
                 const validator::ProductValidator& validator)
      : service_(service), validator_(validator) {}

  void CreateProduct(http::Request& req, http::Response& res) const;
  void ListProducts(http::Request& req, http::Response& res) const;
  void GetProduct(http::Request& req, http::Response& res) const;
  void UpdateProduct(http::Request& req, http::Response& res) const;
  void DeleteProduct(http::Request& req, http::Response& res) const;

 private:
  // Held by reference, as is the validator, so both objects must outlive the handler.
  const service::ProductService& service_;
  const validator::ProductValidator& validator_;
};

}  // namespace korvel::handler
