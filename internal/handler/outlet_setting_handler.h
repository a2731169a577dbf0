#pragma once

#include "internal/http/http.h"
#include "internal/service/outlet_setting_service.h"

namespace korvel::handler {

// The receipt-printer routes of an outlet. They answer in the direct reply shapes: success
// {message "", data: the six settings}, failure {error, message, code 0}.
class OutletSettingHandlerImpl {
 public:
  explicit OutletSettingHandlerImpl(const service::OutletSettingService& service)
      : service_(service) {}

  void GetPrinterSettings(http::Request& req, http::Response& res) const;
  void UpdatePrinterSettings(http::Request& req, http::Response& res) const;

 private:
  const service::OutletSettingService& service_;
};

}  // namespace korvel::handler
