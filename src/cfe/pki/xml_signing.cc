#include "cfe/pki/xml_signing.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

#include "base/latin1.h"
#include "cfe/pki/certificate.h"
#include "cfe/pki/ciphers.h"
#include "cfe/pki/codecs.h"
#include "cfe/pki/crypto_error.h"
#include "cfe/pki/digest.h"
#include "cfe/pki/utf8_text.h"
#include "runtime/failure_report.h"
#include "texts/xml_scanners.h"

namespace kex::cfe {
namespace {

struct Attribute {
  std::string_view name;
  std::string_view value;
};

// "<name a="v" b="w">" (or "/>" when self-closing): one blank before each
// attribute, double quotes, no other whitespace.
std::string startTag(std::string_view name, std::initializer_list<Attribute> attributes,
                     bool self_closing = false) {
  std::string out = "<";
  out += name;
  for (const Attribute& a : attributes) {
    out += ' ';
    out += a.name;
    out += "=\"";
    out += a.value;
    out += '"';
  }
  out += self_closing ? "/>" : ">";
  return out;
}

// An empty element: its start tag followed at once by its end tag.
std::string emptyElement(std::string_view name, std::initializer_list<Attribute> attributes) {
  return startTag(name, attributes) + "</" + std::string(name) + ">";
}

constexpr const char* kNoCertificate = "No hay un certificado cargado para firmar";

// The signature of the SignedInfo text in Base64, made with the current
// certificate's key.
Result<std::string> signatureValue(std::string_view signed_info) {
  const xCryptoUtils* cert = currentCertificate();
  if (!cert) return recorded(Status(FailureKind::kNotFound, kNoCertificate));
  const Result<std::string> signature = signSha1(cert->privateKey(), signed_info);
  if (!signature) return signature.status();
  return base64FromBytes(*signature);
}

// The text, or "" with the reason reported.
std::string reported(Result<std::string> text) {
  if (text) return std::move(text).value();
  reportFailure(text.status());
  return {};
}

// The SignedInfo of a CFE: its namespace declarations are the ones it holds
// in the signed document (the signature's own and the two schema
// namespaces of the CFE), as Canonical XML writes them.
std::string cfeSignedInfo(std::string_view digest) {
  std::string out = startTag(
      "SignedInfo", {{"xmlns", uri::kDsig}, {"xmlns:xsd", uri::kXsd}, {"xmlns:xsi", uri::kXsi}});
  out += emptyElement("CanonicalizationMethod", {{"Algorithm", uri::kC14n}});
  out += emptyElement("SignatureMethod", {{"Algorithm", uri::kRsaSha1}});
  out += startTag("Reference", {{"URI", ""}});
  out += "<Transforms>";
  out += emptyElement("Transform", {{"Algorithm", uri::kEnveloped}});
  out += "</Transforms>";
  out += emptyElement("DigestMethod", {{"Algorithm", uri::kSha1}});
  out += "<DigestValue>";
  out += digest;
  out += "</DigestValue></Reference></SignedInfo>";
  return out;
}

// A text as XML element content: "&", "<" and ">" as entities. A
// certificate's name may hold them (a company "Perez & Cia"; RFC 2253
// keeps "<" and ">" behind a backslash, still markup to an XML reader).
std::string xmlContent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string cfeSignature(std::string_view signed_info, std::string_view signature) {
  const xCryptoUtils* cert = currentCertificate();
  std::string out = startTag("Signature", {{"xmlns", uri::kDsig}});
  out += signed_info;
  out += "<SignatureValue>";
  out += signature;
  out += "</SignatureValue><KeyInfo><X509Data><X509IssuerSerial><X509IssuerName>";
  if (cert) out += xmlContent(cert->issuername);
  out += "</X509IssuerName><X509SerialNumber>";
  if (cert) out += cert->issuerserial;
  out += "</X509SerialNumber></X509IssuerSerial><X509Certificate>";
  if (cert) out += cert->x509certificate;
  out += "</X509Certificate></X509Data></KeyInfo></Signature>";
  return out;
}

struct SoapOperation {
  std::string_view code;
  std::string_view element;
  std::array<std::string_view, 2> wrappers;  // outer first; "" for none
  bool escaped;
};

constexpr std::array<SoapOperation, 9> kSoapOperations{{
    {"sobre", "dgi:WS_eFactura.EFACRECEPCIONSOBRE", {"dgi:Datain", "dgi:xmlData"}, true},
    {"reporte", "dgi:WS_eFactura.EFACRECEPCIONREPORTE", {"dgi:Datain", "dgi:xmlData"}, true},
    {"estado", "dgi:WS_eFactura.EFACCONSULTARESTADOENVIO", {"dgi:Datain", "dgi:xmlData"}, true},
    {"ruc",
     "dgi:WS_eFactura_Consultas.EFACCONSULTARRUCEMISORES",
     {"dgi:Consultarucemisores", ""},
     false},
    {"statcfe", "dgi:WS_eFactura_Consultas.EFACCONSULTARESTADOCFE", {"dgi:Cfeid", ""}, false},
    {"envios", "dgi:WS_eFactura_Consultas.EFACCONSULTARENVIOSCFE", {"dgi:Cfeid", ""}, false},
    {"statrep",
     "dgi:WS_eFactura_Consultas.EFACCONSULTARENVIOSREPORTE",
     {"dgi:Consultaenviosreporte", ""},
     false},
    {"diacfe",
     "dgi:WS_eFactura_Consultas.EFACCONSULTARCFERECIBIDOS",
     {"dgi:Consultacferecibidos", ""},
     false},
    {"resprep",
     "dgi:WS_eFactura_Consultas.EFACCONSULTARRESPUESTAREPORTE",
     {"dgi:Consultarespuestareporte", ""},
     false},
}};

const SoapOperation* findOperation(std::string_view code) {
  const std::string wanted = lower(code);
  for (const SoapOperation& op : kSoapOperations) {
    if (op.code == wanted) return &op;
  }
  return nullptr;
}

// ">" then "<" written as entities; "&" stays as it is.
std::string escapeMarkup(std::string_view payload) {
  std::string out;
  out.reserve(payload.size() + payload.size() / 4);
  for (char c : payload) {
    if (c == '>') {
      out += "&gt;";
    } else if (c == '<') {
      out += "&lt;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string soapBody(const SoapOperation& op, std::string_view payload) {
  std::string out = startTag("s:Body", {{"xmlns", uri::kDsig},
                                        {"xmlns:dgi", uri::kDgiWs},
                                        {"xmlns:s", uri::kSoapEnv},
                                        {"xmlns:u", uri::kWsu},
                                        {"xmlns:xsd", uri::kXsd},
                                        {"xmlns:xsi", uri::kXsi},
                                        {"u:Id", "TheBody"}});
  out += startTag(op.element, {});
  for (std::string_view w : op.wrappers) {
    if (!w.empty()) out += startTag(w, {});
  }
  out += payload;
  for (auto it = op.wrappers.rbegin(); it != op.wrappers.rend(); ++it) {
    if (!it->empty()) out += "</" + std::string(*it) + ">";
  }
  out += "</" + std::string(op.element) + "></s:Body>";
  return out;
}

std::string soapSignedInfo(std::string_view digest) {
  std::string out = startTag("SignedInfo", {{"xmlns", uri::kDsig}});
  out += emptyElement("CanonicalizationMethod", {{"Algorithm", uri::kExcC14n}});
  out += emptyElement("SignatureMethod", {{"Algorithm", uri::kRsaSha1}});
  out += startTag("Reference", {{"URI", "#TheBody"}});
  out += emptyElement("DigestMethod", {{"Algorithm", uri::kSha1}});
  out += "<DigestValue>";
  out += digest;
  out += "</DigestValue></Reference></SignedInfo>";
  return out;
}

// The next element of that name at or after `from`, as gettoken finds
// elements: the form with attributes ("<name ") first, the plain "<name>"
// when none is left; same-named elements inside it (of either form) extend
// it through further end tags. Its start and end offsets, or none.
std::optional<std::pair<std::size_t, std::size_t>> nextElement(std::string_view text,
                                                               std::string_view name,
                                                               std::size_t from) {
  const std::string attr = "<" + std::string(name) + " ";
  const std::string plain = "<" + std::string(name) + ">";
  const std::string end_tag = "</" + std::string(name) + ">";
  std::size_t start = text.find(attr, from);
  if (start == std::string_view::npos) start = text.find(plain, from);
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t scan = start + 1;  // past the element's own start tag
  std::size_t end = text.find(end_tag, start);
  if (end == std::string_view::npos) return std::nullopt;
  for (;;) {
    // A start tag of the name before this end tag opens one more level
    // (looked for before the end tag only: the text is read once).
    const std::string_view inside = text.substr(0, end);
    const std::size_t nested = std::min(inside.find(attr, scan), inside.find(plain, scan));
    if (nested == std::string_view::npos) break;
    scan = nested + 1;
    end = text.find(end_tag, end + end_tag.size());
    if (end == std::string_view::npos) return std::nullopt;
  }
  return std::pair{start, end + end_tag.size()};
}

}  // namespace

std::string cleanForSigning(std::string_view text) {
  // Latin-1 codes: the removed ones, then each accented letter and its
  // plain form.
  static constexpr std::string_view kRemoved = "\t\r'^`\xB4&";
  static constexpr std::string_view kAccented =
      "\xD1\xF1\xE0\xE1\xC0\xC1\xE8\xE9\xEA\xC8\xC9\xEC\xED\xCC\xCD\xF2\xF3\xD2\xD3\xF9\xFA\xFC\xD9"
      "\xDA";
  static constexpr std::string_view kPlain = "NnaaAAeeeEEiiIIooOOuuuUU";
  static_assert(kAccented.size() == kPlain.size());
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (kRemoved.find(c) != std::string_view::npos) continue;
    if (const std::size_t i = kAccented.find(c); i != std::string_view::npos) {
      out += kPlain[i];
    } else if (static_cast<unsigned char>(c) < 128) {
      out += c;
    }
  }
  return out;
}

namespace {

Result<std::string> signedElement(std::string_view element, std::string_view name) {
  const std::size_t gt = element.find('>');
  if (gt == std::string_view::npos) return std::string(element);
  const std::string_view old_tag = element.substr(0, gt + 1);
  const bool versioned = old_tag.find("version=") != std::string_view::npos;
  std::string signed_element =
      versioned
          ? startTag(name, {{"xmlns", uri::kCfe},
                            {"xmlns:xsd", uri::kXsd},
                            {"xmlns:xsi", uri::kXsi},
                            {"version", "1.0"}})
          : startTag(name,
                     {{"xmlns", uri::kCfe}, {"xmlns:xsd", uri::kXsd}, {"xmlns:xsi", uri::kXsi}});
  signed_element += element.substr(gt + 1);

  const std::string digest = base64FromBytes(sha1(signed_element));
  const std::string signed_info = cfeSignedInfo(digest);
  const Result<std::string> value = signatureValue(signed_info);
  if (!value) return value.status();
  const std::string signature = cfeSignature(signed_info, *value);

  const std::string end_tag = "</" + std::string(name) + ">";
  const std::size_t end = signed_element.rfind(end_tag);
  if (end == std::string::npos) return signed_element + signature;
  signed_element.insert(end, signature);
  return signed_element;
}

Result<std::string> signedElements(std::string_view xml, std::string_view name, int include_cert) {
  // A document in UTF-8 is read back as Latin-1 first: cleaned as it is,
  // each of its accented letters would be two bytes thrown away.
  const std::optional<std::string> from_utf8 = latin1FromUtf8Text(xml);
  const std::string text =
      latin1ToUtf8(cleanForSigning(from_utf8 ? *from_utf8 : xml));  // plain ASCII by now
  const std::string n(name);
  std::size_t first = text.find("<" + n + " ");
  if (first == std::string::npos) first = text.find("<" + n + ">");
  const std::string end_tag = "</" + n + ">";
  const std::size_t last = text.rfind(end_tag);
  if (first == std::string::npos || last == std::string::npos || last < first) return text;

  if (include_cert == 1) {
    if (xCryptoUtils* cert = currentCertificate()) cert->includebase64cert = true;
  }
  std::string out = text.substr(0, first);
  // The elements one after the other, each looked for after the end of the
  // one before, so that the text is read once however many CFEs it holds.
  std::size_t from = first;
  while (const auto element = nextElement(text, name, from)) {
    const Result<std::string> signed_element = signedElement(
        std::string_view(text).substr(element->first, element->second - element->first), name);
    if (!signed_element) return signed_element.status();
    out += *signed_element;
    from = element->second;
  }
  out += text.substr(last + end_tag.size());
  return out;
}

Result<std::string> signedSoapEnvelope(const SoapOperation* op, std::string_view payload) {
  const std::string body =
      soapBody(*op, op->escaped ? escapeMarkup(payload) : std::string(payload));
  const std::string signed_info = soapSignedInfo(base64FromBytes(sha1(body)));
  const Result<std::string> value = signatureValue(signed_info);
  if (!value) return value.status();
  const std::string& signature = *value;
  const xCryptoUtils* cert = currentCertificate();

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += startTag("s:Envelope",
                  {{"xmlns:dgi", uri::kDgiWs}, {"xmlns:s", uri::kSoapEnv}, {"xmlns:u", uri::kWsu}});
  out += "\n<s:Header>" + startTag("o:Security", {{"xmlns:o", uri::kWsse}}) + "\n";
  out += startTag("o:BinarySecurityToken", {{"u:Id", "TheX509Certificate"},
                                            {"ValueType", uri::kX509Token},
                                            {"EncodingType", uri::kBase64Binary}});
  if (cert) out += cert->x509certificate;
  out += "</o:BinarySecurityToken>\n";
  out += startTag("Signature", {{"xmlns", uri::kDsig}}) + signed_info + "\n";
  out += "<SignatureValue>" + signature + "</SignatureValue>\n";
  out += "<KeyInfo><o:SecurityTokenReference>" +
         startTag("o:Reference", {{"ValueType", uri::kX509Token}, {"URI", "#TheX509Certificate"}},
                  true) +
         "\n";
  out += "</o:SecurityTokenReference></KeyInfo></Signature>\n";
  out += "</o:Security></s:Header>\n";
  out += op->escaped ? utf8ToLatin1(body) : body;
  out += "\n</s:Envelope>";
  return out;
}

}  // namespace

std::string xCryptoSign(int mode, std::string_view xml, std::string_view name, int include_cert) {
  if (!currentCertificate()) {
    reportFailure(recorded(Status(FailureKind::kNotFound, kNoCertificate)));
    return {};
  }
  if (!certificateStillValid()) return {};  // said in its message box
  if (mode == 2) return SignTag2(xml, name);
  return SignXML(xml, name, include_cert);
}

std::string_view soapOperationElement(std::string_view operation) {
  const SoapOperation* op = findOperation(operation);
  return op ? op->element : std::string_view();
}

std::string SignTag2(std::string_view element, std::string_view name) {
  return reported(signedElement(element, name));
}

std::string SignXML(std::string_view xml, std::string_view name, int include_cert) {
  return reported(signedElements(xml, name, include_cert));
}

std::string SignSoap(std::string_view payload, std::string_view operation) {
  const SoapOperation* op = findOperation(operation);
  if (!op) {
    reportFailure("SignSoap: la operaci\xF3n " + std::string(operation) + " no existe");
    return {};
  }
  return reported(signedSoapEnvelope(op, payload));
}

}  // namespace kex::cfe
