// The external CFE inbox: an envelope built by the caller handed to the
// inbox service on the company's network, in an unsigned SOAP call.
//
// Settings: UcfeEndpoint (http or https URL), UcfeConsolidEndpoint (used
// when the current folder's full name, in lower case, contains "consolid"),
// UcfeSoapAction and CompanyRuc, none with a built-in value.
#pragma once

#include <string_view>

#include "base/status.h"

namespace kex::cfe {

// The endpoint setting the current folder chooses.
std::string_view inboxEndpointSetting();

// The code of an inbox reply: the value of its first CodRta element with
// "," read as the decimal point, or why there is none (the reply holds no
// "CodRta", or the code is not a finite number).
[[nodiscard]] Result<double> readInboxReplyCode(std::string_view reply);
// The same, -1 when there is none.
double inboxReplyCode(std::string_view reply);

// The reply code "CodRta" as a number (a comma read as the decimal point);
// -1 when no SOAP caller can be made (the endpoint setting missing or not
// http/https), the call fails, or the reply holds no code or one that is
// not a number, each after its reason on the status line (and in
// xLastError). Leaves the process's number settings at 4 decimals with a
// point.
double xEnvioUCFE(std::string_view envelope);

}  // namespace kex::cfe
