// Signatures made with the current certificate, built as plain text in one
// fixed layout each, so that the bytes digested and signed are the bytes
// sent and no canonicalisation runs:
//
// - SignXML / SignTag2: an enveloped XML-DSig signature (RSA-SHA1, SHA-1
//   digest, Canonical XML 1.0 declared) inside every element of a name, for
//   the CFEs of an envelope. The rewritten element and its SignedInfo are
//   written as their canonical form already is, so a verifier that does
//   canonicalise computes the same bytes.
// - SignSoap: the SOAP 1.1 envelope of a web-service call with a
//   WS-Security signature of its body (Exclusive C14N declared).
//
// Every Base64 value is one line. Texts are Latin-1 unless said. A
// signature that cannot be made (no current certificate, a key the
// library refuses) gives "" with its reason reported (runtime/
// failure_report.h), never a document with an empty signature value.
#pragma once

#include <string>
#include <string_view>

namespace kex::cfe {

// The namespaces and algorithm identifiers of the signatures.
namespace uri {
inline constexpr std::string_view kCfe = "http://cfe.dgi.gub.uy";
inline constexpr std::string_view kDgiWs = "http://dgi.gub.uy";
inline constexpr std::string_view kXsd = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view kXsi = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kDsig = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr std::string_view kSoapEnv = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kWsu =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
inline constexpr std::string_view kWsse =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
inline constexpr std::string_view kX509Token =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-x509-token-profile-1.0#X509v3";
inline constexpr std::string_view kBase64Binary =
    "http://docs.oasis-open.org/wss/2004/01/"
    "oasis-200401-wss-soap-message-security-1.0#Base64Binary";
inline constexpr std::string_view kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr std::string_view kExcC14n = "http://www.w3.org/2001/10/xml-exc-c14n#";
inline constexpr std::string_view kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr std::string_view kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
inline constexpr std::string_view kEnveloped =
    "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr std::string_view kXenc = "http://www.w3.org/2001/04/xmlenc#";
inline constexpr std::string_view kXencElement = "http://www.w3.org/2001/04/xmlenc#Element";
inline constexpr std::string_view kTripleDesCbc = "http://www.w3.org/2001/04/xmlenc#tripledes-cbc";
inline constexpr std::string_view kRsa15 = "http://www.w3.org/2001/04/xmlenc#rsa-1_5";
}  // namespace uri

// The text as the signed CFEs may hold it: tabs, CR, apostrophes, carets,
// grave and acute accents and ampersands removed; accented vowels and Ñ/ñ
// to their plain letters; every other character from 128 on removed.
std::string cleanForSigning(std::string_view latin1);

// Mode 2: SignTag2 of one element (clean and UTF-8 already); any other
// mode: SignXML. "" without a current certificate or when it expired.
std::string xCryptoSign(int mode, std::string_view xml, std::string_view name, int include_cert);
// The cleaned text with every element of that name signed; the text before
// the first and after the last such element kept, what stood between them
// dropped. A text without such an element comes back cleaned, unsigned.
// The text is Latin-1, or UTF-8 (cfe/pki/utf8_text.h), read back as
// Latin-1 before it is cleaned.
std::string SignXML(std::string_view xml, std::string_view name, int include_cert);
// One element with its start tag rewritten (the CFE namespace and the
// schema namespaces, version="1.0" when it had a version) and its enveloped
// signature inserted before its end tag.
std::string SignTag2(std::string_view element, std::string_view name);
// The signed SOAP envelope of an operation ("sobre", "reporte", "estado",
// "ruc", "statcfe", "envios", "statrep", "diacfe", "resprep", any letter
// case); "" for another code.
std::string SignSoap(std::string_view payload, std::string_view operation);

// The element name of an operation code of SignSoap ("" for none), for the
// web-service client.
std::string_view soapOperationElement(std::string_view operation);

}  // namespace kex::cfe
