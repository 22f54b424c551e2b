/*
 * Rewrites CFE documents by searching and joining text, without building an XML tree. xtriple cuts
 * out one element, encrypts it under the key and IV of the settings, wraps both for the
 * authority's certificate and splices the resulting block in where the element stood. xAdenda
 * picks values from an envelope file with the same scanners, builds a new envelope around its
 * first CFE and writes it where adendaPath says. On failure both report the reason; xtriple then
 * gives its input back and xAdenda returns early. No state is kept between calls.
 */
#include "cfe/pki/fiscal_data.h"

#include <openssl/crypto.h>

#include <optional>

#include "base/config.h"
#include "base/latin1.h"
#include "base/value.h"
#include "cfe/pki/ciphers.h"
#include "cfe/pki/codecs.h"
#include "cfe/pki/crypto_error.h"
#include "cfe/pki/x509_certificate.h"
#include "cfe/pki/xml_signing.h"
#include "platform/suite_path.h"
#include "platform/whole_file.h"
#include "runtime/failure_report.h"
#include "texts/xml_scanners.h"

namespace kex::cfe {
namespace {

// Used for both the Recipient attribute and the KeyName of the block, which keeps the two equal.
constexpr std::string_view kRecipient = "CERT_DGI_EFACTURA";

// A secret of so many bytes from a setting of hexadecimal digits, or what
// is wrong with it (never the value).
Result<std::string> hexSetting(std::string_view key, std::size_t bytes) {
  const std::optional<std::string> text = Config::global().get(key);
  if (!text || text->empty()) {
    return Status(FailureKind::kNotFound, "falta la clave " + std::string(key));
  }
  // The length and the digits are checked here because bytesFromHex stops at the first bad pair
  // without complaint, which would yield a short key. A 24-byte key needs 48 digits and an 8-byte
  // IV needs 16.
  const bool hex = text->size() == 2 * bytes &&
                   text->find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!hex) {
    return Status(FailureKind::kInvalid, "la clave " + std::string(key) + " no tiene " +
                                             std::to_string(2 * bytes) + " cifras hexadecimales");
  }
  return bytesFromHex(*text);
}

// Holds a secret and overwrites it when the scope ends, early returns included. OPENSSL_cleanse is
// used because a plain memset just before the memory is freed may be optimised away.
struct Wiped {
  std::string bytes;
  ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Both arguments must already be Base64: they are inserted without escaping, which works because
// that alphabet has no markup characters. The wrapped key sits in the inner EncryptedKey, the
// encrypted element in the last CipherData.
std::string encryptedBlock(std::string_view key_cipher, std::string_view data_cipher) {
  std::string out = "<EncryptedData xmlns:xenc=\"" + std::string(uri::kXenc) + "\" Type=\"" +
                    std::string(uri::kXencElement) + "\">\n";
  out += "<EncryptionMethod Algorithm=\"" + std::string(uri::kTripleDesCbc) + "\"/>\n";
  out += "<KeyInfo xmlns:dsig=\"" + std::string(uri::kDsig) + "\">\n";
  out += "<EncryptedKey Recipient=\"name:" + std::string(kRecipient) + "\">\n";
  out += "<EncryptionMethod Algorithm=\"" + std::string(uri::kRsa15) + "\"/>\n";
  out += "<KeyInfo><KeyName>" + std::string(kRecipient) + "</KeyName></KeyInfo>\n";
  out += "<CipherData><CipherValue>" + std::string(key_cipher) +
         "</CipherValue></CipherData></EncryptedKey></KeyInfo>\n";
  out += "<CipherData><CipherValue>" + std::string(data_cipher) +
         "</CipherValue></CipherData></EncryptedData>";
  return out;
}

std::string firstValue(std::string_view text, std::string_view name) {
  // Occurrences count from 1, so this takes the content of the first element of that name.
  return util::getValue(util::gettoken(text, name, 1));
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

namespace {

// The EncryptedData block of the fiscal complement element.
Result<std::string> encryptedFiscalData(const std::string& element) {
  Result<std::string> key_setting = hexSetting(kFiscalDataKeySetting, 24);
  if (!key_setting) return key_setting.status();
  const Wiped key{std::move(key_setting).value()};
  Result<std::string> iv_setting = hexSetting(kFiscalDataIvSetting, 8);
  if (!iv_setting) return iv_setting.status();
  const Wiped iv{std::move(iv_setting).value()};

  std::string padded = element;
  // CBC needs whole blocks of 8 bytes, so blanks are added after the closing tag. A size of 21
  // gets 3 blanks and becomes 24; a size of 16 gets none, because the outer remainder turns 8 into
  // 0.
  padded.append((8 - padded.size() % 8) % 8, ' ');
  const Result<std::string> data_cipher = tripleDesCbc(key.bytes, iv.bytes, padded);
  if (!data_cipher) return data_cipher.status();

  const Result<X509Ptr> cert = readCertificateFile(kAuthorityCertificate);
  if (!cert) return cert.status();
  // The IV comes first and the key after it, 8 + 24 = 32 bytes. The order is part of the format:
  // whoever unwraps the block must split it the same way.
  const Wiped wrapped{iv.bytes + key.bytes};
  // X509_get0_pubkey lends the certificate's own key, so it is not freed here and `cert` must live
  // through the call.
  const Result<std::string> key_cipher = encryptPkcs1(X509_get0_pubkey(cert->get()), wrapped.bytes);
  if (!key_cipher) return key_cipher.status();
  return encryptedBlock(base64FromBytes(*key_cipher), base64FromBytes(*data_cipher));
}

}  // namespace

std::string xtriple(std::string_view xml) {
  const std::string element = util::gettoken(xml, "Compl_Fiscal_Data", 1);
  if (element.empty()) return std::string(xml);
  const Result<std::string> block = encryptedFiscalData(element);
  if (!block) {
    reportFailure(block.status().within("xtriple"));
    return std::string(xml);
  }
  std::string out(xml);
  // The length of the element decides how much is replaced, so this relies on gettoken returning
  // it exactly as it stands in the text.
  out.replace(out.find("<Compl_Fiscal_Data"), element.size(), *block);
  return out;
}

std::string adendaPath(std::string_view path) {
  // The first dot of the file's own name: a dot in a folder name (common on
  // Linux) must not send the file to another folder.
  std::size_t name_start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (isSeparator(path[i])) name_start = i + 1;
  }
  const std::size_t dot = path.find('.', name_start);
  // Without a dot the whole path is kept: "E5" gives "E5AD.xml". With several, the first one cuts:
  // "a.b.xml" gives "aAD.xml".
  std::string out = std::string(path.substr(0, dot)) + "AD.xml";

  // Lowering the case keeps every position, so an index found in the folded copy is valid in
  // `out`.
  const std::string folded = lower(out);
  for (std::size_t i = 0; i + 9 <= folded.size(); ++i) {
    // Only a whole folder name matches, in any case of letters: a separator, the eight letters,
    // then another separator or the end. The loop bound keeps the comparison inside the text.
    if (isSeparator(folded[i]) && folded.compare(i + 1, 8, "aceptads") == 0 &&
        (i + 9 == folded.size() || isSeparator(folded[i + 9]))) {
      std::size_t last = out.size();
      while (last > 0 && !isSeparator(out[last - 1])) --last;
      // The matched folder and any below it are dropped, and the file name keeps its separator:
      // "C:\Envios\Aceptads\E5AD.xml" becomes "C:\Envios\E5AD.xml".
      return out.substr(0, i) + out.substr(last - 1);
    }
  }
  return out;
}

namespace {

// A Latin-1 text as the UTF-8 content of an element: "&", "<" and ">" as
// entities (an observation's "a</Observaciones><X/>" must stay text, and
// "]]>" is then no markup either); the control characters XML 1.0 does not
// allow (all below blank but tab, line feed and carriage return) are
// dropped, and `dropped` counts them.
std::string adendaText(std::string_view latin1, std::size_t& dropped) {
  std::string out;
  out.reserve(latin1.size());
  for (char c : latin1) {
    // Plain char may be signed; accented letters would then be negative and be dropped as control
    // characters by the test below.
    const auto u = static_cast<unsigned char>(c);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      ++dropped;
    } else {
      out += c;
    }
  }
  // Converting last is harmless to the entities, which are ASCII and stay the same in UTF-8.
  return latin1ToUtf8(out);
}

}  // namespace

void xAdenda(std::string_view path, std::string_view observations, std::string_view notes) {
  // The procedure has no result: a failure is said on the status line.
  const Result<std::filesystem::path> input = existingSuiteFile(path);
  if (!input) {
    reportFailure(input.status().within("xAdenda"));
    return;
  }
  const platform::FileRead in = platform::readWholeFile(*input);
  if (!in.ok()) {
    reportFailure("xAdenda: " + in.failure.reason);
    return;
  }
  const std::string& text = *in.bytes;

  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<EnvioCFE_entreEmpresas version=\"1.0\" xmlns=\"" + std::string(uri::kCfe) + "\">\n";
  out += "<Caratula version=\"1.0\">\n";
  out += "<RutReceptor>" + std::string(trim(firstValue(text, "DocRecep"))) + "</RutReceptor>\n";
  out += "<RUCEmisor>" + std::string(trim(firstValue(text, "RUCEmisor"))) + "</RUCEmisor>\n";
  out += "<Idemisor>" + std::string(trim(firstValue(text, "Idemisor"))) + "</Idemisor>\n";
  out += "<CantCFE>1</CantCFE>\n";
  out += "<Fecha>" + firstValue(text, "Fecha") + "</Fecha>\n";
  out += "<X509Certificate>" + firstValue(text, "X509Certificate") + "</X509Certificate>\n";
  out += "</Caratula>\n";
  out += "<CFE_Adenda>\n";
  // The CFE is copied as text, not rebuilt, since a change inside a signed element could break its
  // digest.
  out += util::gettoken(text, "CFE", 1) + "\n";
  out += "<Adenda>\n";
  // One counter serves both texts, so the notice at the end gives their sum.
  std::size_t dropped = 0;
  out += "<Observaciones>" + adendaText(observations, dropped) + "</Observaciones>\n";
  out += "<Notas>" + adendaText(notes, dropped) + "</Notas>\n";
  out += "</Adenda>\n";
  out += "</CFE_Adenda>\n";
  out += "</EnvioCFE_entreEmpresas>";

  const Result<std::filesystem::path> output = diskPath(adendaPath(path));
  if (!output) {
    reportFailure(output.status().within("xAdenda"));
    return;
  }
  if (const platform::FileWrite write = platform::writeWholeFile(*output, out); !write.ok()) {
    reportFailure("xAdenda: " + write.failure->reason);
    return;
  }
  // The file is already written at this point; this is a notice about its content and undoes
  // nothing.
  if (dropped > 0) {
    reportFailure("xAdenda: se quitaron " + std::to_string(dropped) +
                  " caracteres de control de las observaciones o notas de " + std::string(path));
  }
}

std::string xGetDigest(std::string_view xml) { return firstValue(xml, "DigestValue"); }

}  // namespace kex::cfe
