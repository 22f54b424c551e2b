/*
 * Calls the tax authority's web services: each request is signed with the current certificate,
 * sent over HTTPS and its reply cut down to one element. The query functions build the inner XML
 * and pass it to xcall, which checks the certificate before signedCall looks up the operation,
 * signs, sends and cuts. A certificate must therefore be loaded before any of them is used.
 * Failures surface as an empty string or date with the reason reported. The endpoint depends on
 * the operation and, for receptions, on marker files looked up at every call.
 */
#include "cfe/services/dgi_client.h"

#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/config.h"
#include "base/latin1.h"
#include "cfe/pki/certificate.h"
#include "cfe/pki/crypto_error.h"
#include "cfe/pki/xml_signing.h"
#include "cfe/services/soap_client.h"
#include "cfe/services/soap_reply.h"
#include "platform/suite_path.h"
#include "runtime/failure_report.h"
#include "texts/xml_scanners.h"

namespace kex::cfe {
namespace {

using namespace kex::literals;

// One row ties an operation code to its SOAP action, the reply element to cut out and the kind of
// endpoint. The suffix is appended directly to uri::kDgiWs, with no separator added.
struct DgiOperation {
  std::string_view code;
  std::string_view action_suffix;
  std::string_view reply_element;
  bool consultation;  // the consultations endpoint; the element kept unchanged
};

// Codes must be in lower case, because findOperation lowers only the caller's text. Each one also
// needs a row in the operation table of SignSoap, which otherwise returns an empty envelope and
// makes the call fail.
constexpr std::array<DgiOperation, 9> kOperations{{
    {"sobre", "action/AWS_EFACTURA.EFACRECEPCIONSOBRE", "xmlData", false},
    {"reporte", "action/AWS_EFACTURA.EFACRECEPCIONREPORTE", "xmlData", false},
    {"estado", "action/AWS_EFACTURA.EFACCONSULTARESTADOENVIO", "xmlData", false},
    {"ruc", "action/AWS_eFactura_Consultas.EFACCONSULTARRUCEMISORES", "Rucemisoresmail", true},
    {"statcfe", "action/AWS_eFactura_Consultas.EFACCONSULTARESTADOCFE", "Ackconsultaestadocfe",
     true},
    {"statrep", "action/AWS_eFactura_Consultas.EFACCONSULTARENVIOSREPORTE",
     "Ackconsultaenviosreporte", true},
    {"resprep", "action/AWS_eFactura_Consultas.EFACCONSULTARRESPUESTAREPORTE", "Ackrepdiario",
     true},
    {"diacfe", "action/AWS_eFactura_Consultas.EFACCONSULTARCFERECIBIDOS", "Ackconsultacferecibidos",
     true},
    {"envios", "action/AWS_eFactura_Consultas.EFACCONSULTARENVIOSCFE", "Ackconsultaenvioscfe",
     true},
}};

// The pointer refers to the constant table, so it stays valid for the whole run; null means an
// unknown code.
const DgiOperation* findOperation(std::string_view code) {
  const std::string wanted = lower(code);
  for (const DgiOperation& op : kOperations) {
    if (op.code == wanted) return &op;
  }
  return nullptr;
}

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool existsHere(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The marker file in the current folder or a folder of SearchPath.
bool markerExists(std::string_view name) {
  if (existsHere(std::filesystem::path(std::string(name)))) return true;
  const std::string folders = Config::global().getOr("SearchPath", "");
  std::size_t start = 0;
  // The comparison includes the size so that the last folder, which has no semicolon after it,
  // gets its turn. With "a;b" the rounds start at 0 and 2, and the next start, 4, ends the loop.
  // An empty setting or a trailing semicolon gives one blank folder, which is skipped.
  while (start <= folders.size()) {
    std::size_t end = folders.find(';', start);
    if (end == std::string::npos) end = folders.size();
    const std::string_view folder = trim(std::string_view(folders).substr(start, end - start));
    if (!folder.empty()) {
      if (const auto path = suitePath(folder); path && existsHere(*path / std::string(name))) {
        return true;
      }
    }
    start = end + 1;
  }
  return false;
}

// Whole numbers in decimal, without blanks.
std::string wholeNumber(double n) {
  // llround has no defined result for NaN, infinities or values beyond long long (about 9.22e18),
  // so these become "0". Other values round to the nearest whole number, halves away from zero:
  // 2.5 gives "3".
  if (!std::isfinite(n) || std::fabs(n) >= 9.0e18) return "0";
  return std::to_string(std::llround(n));
}

std::string element(std::string_view name, std::string_view content) {
  std::string out = "<" + std::string(name) + ">";
  out += content;
  out += "</" + std::string(name) + ">";
  return out;
}

// The identification shared by the "statcfe" and "envios" queries. Type 101, series " A " and
// number 7 give the contents "101", "A" and "7".
std::string cfeIdQuery(double type, std::string_view series, double number) {
  return element("dgi:TipoCFE", wholeNumber(type)) + element("dgi:Serie", trim(series)) +
         element("dgi:Nro", wholeNumber(number));
}

// The registry's answer for a RUC that starts with a digit; "" otherwise,
// after reporting why.
std::string registryReply(std::string_view ruc) {
  const std::string_view trimmed = trim(ruc);
  // The cast matters: isdigit is undefined for negative values, which an accented Latin-1 letter
  // would be where char is signed.
  if (trimmed.empty() || !std::isdigit(static_cast<unsigned char>(trimmed.front()))) {
    reportFailure("El RUC \"" + std::string(trimmed) +
                  "\" no empieza con una cifra: no se consulta el registro de emisores");
    return {};
  }
  return xcall("ruc", element("dgi:Filtro_eFacDocNro", trimmed) +
                          "<dgi:Filtro_eFacDenominacion></dgi:Filtro_eFacDenominacion>"
                          "<dgi:Filtro_eFacRUCEmisorAudFchHora>2013-05-20T15:18:58Z"
                          "</dgi:Filtro_eFacRUCEmisorAudFchHora>");
}

// Reads exactly count digits, or gives -1 when one is missing or is another character. From
// "2013-05-20", offset 5 and count 2 give 5. The callers ask for at most four digits, so the int
// cannot overflow.
int digits(std::string_view text, std::size_t from, std::size_t count) {
  int n = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

// Only "&lt;" is an entity the reception replies need restored.
std::string restoreStartAngles(std::string_view reply) {
  std::string out;
  out.reserve(reply.size());
  for (std::size_t i = 0; i < reply.size();) {
    // Near the end compare uses only the characters left, so a cut-off "&lt" never matches and is
    // copied as it is.
    if (reply.compare(i, 4, "&lt;") == 0) {
      out += '<';
      i += 4;
    } else {
      out += reply[i++];
    }
  }
  return out;
}

// The operation signed, sent and its reply cut, once the certificate is
// known to be current; the reason of whatever failed.
Result<std::string> signedCall(std::string_view code, std::string_view inner_xml) {
  const DgiOperation* op = findOperation(code);
  if (!op) {
    return Status(FailureKind::kInvalid,
                  std::string("xcall: no hay una operación \""_l1) + std::string(code) + "\"");
  }
  // From here on the table's own code is used, so a caller's "RUC" continues as "ruc".
  const std::string envelope = SignSoap(inner_xml, op->code);
  // SignSoap signals failure only by an empty text, so the reason has to be fetched from
  // lastError().
  if (envelope.empty()) {
    const std::string why = lastError();
    return Status(FailureKind::kSecurity, "xcall: no se pudo firmar el pedido \"" +
                                              std::string(op->code) + "\"" +
                                              (why.empty() ? "" : ": " + why));
  }
  auto caller = SoapCaller::create(SoapCaller::Transport::kHttps, endpointSettingOf(op->code));
  if (!caller) return caller.status();
  const Result<std::string> reply =
      (*caller)->callws(soapActionOf(op->code), currentCertificate()->_rut, envelope);
  if (!reply) return reply.status();
  std::string cut = cutReply(op->code, *reply);
  // A reply that arrived but lacks the expected element counts as a failure, with the caller's
  // context added to the reason.
  if (cut.empty()) return replyWithout(op->reply_element, *reply).within((*caller)->context());
  return cut;
}

// The value of a registry reply's first element of that name; "" after
// reporting when the reply has none.
std::string registryValue(std::string_view reply, std::string_view name) {
  std::string value = util::getValue(util::gettoken(reply, name));
  // An element that is present but has no value is reported just like a missing one.
  if (value.empty()) {
    reportFailure("El registro de emisores no trae " + std::string(name) + " para ese RUC");
  }
  return value;
}

}  // namespace

std::string soapActionOf(std::string_view code) {
  const DgiOperation* op = findOperation(code);
  return op ? std::string(uri::kDgiWs) + std::string(op->action_suffix) : std::string();
}

std::string endpointSettingOf(std::string_view code) {
  const DgiOperation* op = findOperation(code);
  if (!op) return {};
  // Consultations return before the marker files are looked at, so those files affect only
  // "sobre", "reporte" and "estado". The homologation marker wins when both exist, and with
  // neither the call goes to production.
  if (op->consultation) return "DgiConsultasEndpoint";
  if (markerExists("_dgihomologacion.txt")) return "DgiCertEndpoint";
  if (!markerExists("_dgiprueba.txt")) return "DgiProdEndpoint";
  return "DgiTestEndpoint";
}

std::string cutReply(std::string_view code, std::string_view reply) {
  const DgiOperation* op = findOperation(code);
  if (!op) return {};
  if (op->consultation) return util::gettoken(reply, op->reply_element);
  // Reception replies hold their document as escaped text, so gettoken can find the element only
  // after the "<" signs are restored. Consultation replies are cut as received, with no change of
  // encoding.
  return latin1ToUtf8(util::gettoken(restoreStartAngles(reply), op->reply_element));
}

std::string xcall(std::string_view code, std::string_view inner_xml) {
  const xCryptoUtils* certificate = currentCertificate();
  if (!certificate) {
    reportFailure("xcall: no hay un certificado cargado para firmar el pedido (xCrypCreate)");
    return {};
  }
  // Copied before the validity check, so that the message below does not depend on the certificate
  // object afterwards.
  const std::string not_after = certificate->_notafter;
  if (!certificateStillValid()) {
    // Its message box has said so.
    keepLastError(std::string("Este Certificado caducó en "_l1) + not_after);
    return {};
  }
  Result<std::string> reply = signedCall(code, inner_xml);
  if (!reply) {
    reportFailure(reply.status());
    return {};
  }
  return std::move(*reply);
}

std::string xRutMail(std::string_view ruc) {
  const std::string reply = registryReply(ruc);
  // An empty reply needs no further report here: registryReply or xcall has already given the
  // reason.
  return reply.empty() ? std::string() : registryValue(reply, "MAIL");
}

Date xRutFecha(std::string_view ruc) {
  const std::string reply = registryReply(ruc);
  if (reply.empty()) return {};
  const std::string start = registryValue(reply, "FECHA_INICIO");
  if (start.empty()) return {};
  // The parts are taken by position: "2013-05-20" gives 2013, 5 and 20, and text after the day is
  // ignored. Only the digits are checked here; the month and day ranges are not.
  const int year = digits(start, 0, 4);
  const int month = digits(start, 5, 2);
  const int day = digits(start, 8, 2);
  if (year < 0 || month < 0 || day < 0) {
    reportFailure("El registro de emisores da FECHA_INICIO \"" + oneLine(start) +
                  "\", que no es una fecha AAAA-MM-DD");
    return {};
  }
  return Date::fromCivil(year, month, day);
}

std::string xStatCFE(double type, std::string_view series, double number) {
  return xcall("statcfe", cfeIdQuery(type, series, number));
}

std::string xEnviosCFE(double type, std::string_view series, double number) {
  return xcall("envios", cfeIdQuery(type, series, number));
}

// The date goes out as the caller wrote it apart from outer blanks, and the issuer identifier is
// fixed at 0.
std::string xStatRep(std::string_view date, std::string_view sequence) {
  return xcall("statrep", element("dgi:FechaResumen", trim(date)) +
                              element("dgi:Secuencia", trim(sequence)) +
                              "<dgi:IdEmisor>0</dgi:IdEmisor>");
}

std::string xRespRep(std::string_view receiver_id) {
  return xcall("resprep", element("dgi:IdReceptor", receiver_id));
}

std::string xDiaCFE(std::string_view issuer_ruc, double type, std::string_view date_from,
                    std::string_view date_to) {
  // Series and number are sent as fixed blanks, empty and 0, so the query selects by issuer, type
  // and date range.
  return xcall("diacfe", element("dgi:RUCEmisor", issuer_ruc) +
                             element("dgi:TipoCFE", wholeNumber(type)) +
                             "<dgi:Serie></dgi:Serie><dgi:Nro>0</dgi:Nro>" +
                             element("dgi:FechaDesde", trim(date_from)) +
                             element("dgi:FechaHasta", trim(date_to)));
}

int xHayWS() {
  const Status ready = soapCallerReady();
  // Called on success too, so reportFailure has to accept an ok status.
  reportFailure(ready);
  return ready.ok() ? 1 : 0;
}

}  // namespace kex::cfe
