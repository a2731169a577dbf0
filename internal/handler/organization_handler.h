/*
 * Declares the HTTP handler for organizations, which checks requests with a validator and passes
 * them to a service. It keeps no state of its own beyond references to those two.
 */
#pragma once

#include "internal/http/http.h"
#include "internal/service/organization_service.h"
#include "internal/validator/organization_validator.h"

namespace korvel::handler {

// POST /api/v1/organizations (onboarding, open to anyone) and the super administrator's
// GET /api/v1/organizations, GET, PUT and DELETE /api/v1/organizations/:id.
class OrganizationHandler {
 public:
  // Stores references and takes no ownership, so the service and the validator must both outlive
  // the handler.
  OrganizationHandler(const service::OrganizationService& service,
                      const validator::OrganizationValidator& validator)
      : service_(service), validator_(validator) {}

  void CreateOrganization(http::Request& req, http::Response& res) const;
  void ListOrganizations(http::Request& req, http::Response& res) const;
  void GetOrganization(http::Request& req, http::Response& res) const;
  void UpdateOrganization(http::Request& req, http::Response& res) const;
  void DeleteOrganization(http::Request& req, http::Response& res) const;

 private:
  // Reached through const references, as the handler methods are const and change no member.
  const service::OrganizationService& service_;
  const validator::OrganizationValidator& validator_;
};

}  // namespace korvel::handler
