// The external CFE inbox: an envelope built by the caller handed to the
// inbox service on the company's network, in an unsigned SOAP call.
//
// Settings: UcfeEndpoint (http or https URL), UcfeConsolidEndpoint (used
// when the current folder's full name, in lower case, contains "consolid"),
// UcfeSoapAction and CompanyRuc, none with a built-in value.
#pragma once

#include <string_view>

namespace kex::cfe {

// The endpoint setting the current folder chooses.
std::string_view inboxEndpointSetting();

// The code of an inbox reply: the value of its first CodRta element with
// "," read as the decimal point; -1 when the reply holds no "CodRta" or
// the code is not a number.
double inboxReplyCode(std::string_view reply);

// The reply code "CodRta" as a number (a comma read as the decimal point);
// -1 when no SOAP caller can be made (after the status-line message), or
// the reply holds no code or one that is not a number. Leaves the
// process's number settings at 4 decimals with a point.
double xEnvioUCFE(std::string_view envelope);

}  // namespace kex::cfe
