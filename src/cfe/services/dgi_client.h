// The client of the tax authority's e-invoicing web services: `xcall`
// signs the request into a WS-Security envelope (SignSoap), chooses the
// endpoint and the SOAPAction of the operation, sends it through a
// SoapCaller and cuts the element of interest out of the reply; the query
// builders ask the registry of electronic issuers, the state of a CFE or a
// daily report and the CFEs received.
//
// Endpoints are settings (https URLs, none built in):
//   DgiCertEndpoint       certification: used when "_dgihomologacion.txt" exists
//   DgiProdEndpoint       production reception: used when neither marker exists
//   DgiTestEndpoint       the caller's default: used when only "_dgiprueba.txt" exists
//   DgiConsultasEndpoint  every consultation code, whatever the markers say
// A marker file counts when it exists in the current folder or in one of
// the folders of the setting SearchPath (suite paths separated by ";").
//
// Every failure comes back as "" (or the empty date) and its reason goes
// on the status line and to xLastError: no current certificate, an expired
// one (after its message box, which the last error repeats), an endpoint
// setting that is missing or not https, an unknown code, an envelope that
// could not be signed, a call that failed (the endpoint with libcurl's
// words, or the HTTP status with the SOAP fault's faultstring), a reply
// without the element. Texts are Latin-1 except the reception replies,
// which come back as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "base/date.h"

namespace kex::cfe {

// The SOAPAction of an operation code (any letter case): the web-service
// namespace followed by the operation's suffix; "" for an unknown code.
std::string soapActionOf(std::string_view code);
// The endpoint setting that a call of the code uses now (markers read
// now); "" for an unknown code.
std::string endpointSettingOf(std::string_view code);

// The part of a reply (Latin-1, as the caller gives it) that xcall keeps:
// for the reception codes the xmlData element with every "&lt;" restored
// to "<" (no other entity), in UTF-8; for the consultation codes their
// element unchanged; "" when the element is missing or the code unknown.
std::string cutReply(std::string_view code, std::string_view reply);

std::string xcall(std::string_view code, std::string_view inner_xml);

std::string xRutMail(std::string_view ruc);
Date xRutFecha(std::string_view ruc);
std::string xStatCFE(double type, std::string_view series, double number);
std::string xEnviosCFE(double type, std::string_view series, double number);
std::string xStatRep(std::string_view date, std::string_view sequence);
std::string xRespRep(std::string_view receiver_id);
std::string xDiaCFE(std::string_view issuer_ruc, double type, std::string_view date_from,
                    std::string_view date_to);
// 1 when libcurl can make HTTPS calls here, else 0 after the status-line
// message.
int xHayWS();

}  // namespace kex::cfe
