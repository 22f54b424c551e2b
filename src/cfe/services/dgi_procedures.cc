// Registers the tax-authority web-service client, the exchange rate and
// the CFE inbox for the kex command and the suite's other programs, and
// xBye, which releases what electronic invoicing holds for the whole
// process (the current certificate and the metadata index, _ObjIdx).
#include <string>

#include "base/value.h"
#include "cfe/objects/sdt_metadata.h"
#include "cfe/pki/certificate.h"
#include "cfe/services/dgi_client.h"
#include "cfe/services/exchange_rates.h"
#include "cfe/services/ucfe_inbox.h"
#include "runtime/registry.h"

namespace kex::cfe {

KEX_PROCEDURE(xcall, "code C, xml C -> C",
              "Signs and sends a request to the tax authority; the reply's element, or \"\".") {
  return Value(xcall(args[0].text(), args[1].text()));
}
KEX_PROCEDURE(xRutMail, "ruc C -> C",
              "The company's e-mail address in the registry of electronic issuers, or \"\".") {
  return Value(xRutMail(args[0].text()));
}
KEX_PROCEDURE(xRutFecha, "ruc C -> D",
              "The company's start date in the registry of electronic issuers, or {}.") {
  return Value(xRutFecha(args[0].text()));
}
KEX_PROCEDURE(xStatCFE, "type N, series C, number N -> C",
              "The state of a CFE at the tax authority (Ackconsultaestadocfe), or \"\".") {
  return Value(xStatCFE(args[0].number(), args[1].text(), args[2].number()));
}
KEX_PROCEDURE(xEnviosCFE, "type N, series C, number N -> C",
              "The envelopes that carried a CFE (Ackconsultaenvioscfe), or \"\".") {
  return Value(xEnviosCFE(args[0].number(), args[1].text(), args[2].number()));
}
KEX_PROCEDURE(xStatRep, "date C, sequence C -> C",
              "The state of a daily report (Ackconsultaenviosreporte), or \"\".") {
  return Value(xStatRep(args[0].text(), args[1].text()));
}
KEX_PROCEDURE(xRespRep, "receiver C -> C",
              "The authority's answer to a daily report (Ackrepdiario), or \"\".") {
  return Value(xRespRep(args[0].text()));
}
KEX_PROCEDURE(xDiaCFE, "ruc C, type N, from C, to C -> C",
              "The CFEs received from an issuer in a period (Ackconsultacferecibidos), or \"\".") {
  return Value(xDiaCFE(args[0].text(), args[1].number(), args[2].text(), args[3].text()));
}
KEX_PROCEDURE(xHayWS, "-> N", "1 when web services can be called on this machine, else 0.") {
  return Value(xHayWS());
}
KEX_PROCEDURE(xgetCot, "date C, [ruc C] -> N",
              "The central bank's exchange rate on a date; 0 without one, -1 without a caller.") {
  return Value(xgetCot(args[0].text(), args[1].text()));
}
KEX_PROCEDURE(xEnvioUCFE, "envelope C -> N",
              "Hands an envelope to the CFE inbox; its reply code CodRta, or -1.") {
  return Value(xEnvioUCFE(args[0].text()));
}

KEX_PROCEDURE(xBye, "-> N",
              "Releases the electronic-invoicing subsystem's global objects: the current "
              "certificate with its key, and the metadata index.") {
  releaseCertificates();
  dropObjectIndex();
  return Value(0);
}

}  // namespace kex::cfe
