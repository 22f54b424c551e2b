#include "cfe/pki/fiscal_data.h"

#include <openssl/crypto.h>

#include <optional>

#include "base/config.h"
#include "base/latin1.h"
#include "base/value.h"
#include "cfe/pki/ciphers.h"
#include "cfe/pki/codecs.h"
#include "cfe/pki/x509_certificate.h"
#include "cfe/pki/xml_signing.h"
#include "platform/suite_path.h"
#include "platform/whole_file.h"
#include "runtime/status_line.h"
#include "texts/xml_scanners.h"

namespace kex::cfe {
namespace {

constexpr std::string_view kRecipient = "CERT_DGI_EFACTURA";

// A secret of so many bytes from a setting of hexadecimal digits, or none
// after saying on the status line what is wrong (never the value).
std::optional<std::string> hexSetting(std::string_view key, std::size_t bytes) {
  const std::optional<std::string> text = Config::global().get(key);
  if (!text || text->empty()) {
    showStatus(Value("xtriple: falta la clave " + std::string(key)));
    return std::nullopt;
  }
  const bool hex = text->size() == 2 * bytes &&
                   text->find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!hex) {
    showStatus(Value("xtriple: la clave " + std::string(key) + " no tiene " +
                     std::to_string(2 * bytes) + " cifras hexadecimales"));
    return std::nullopt;
  }
  return bytesFromHex(*text);
}

struct Wiped {
  std::string bytes;
  ~Wiped() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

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
  return util::getValue(util::gettoken(text, name, 1));
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string xtriple(std::string_view xml) {
  const std::string element = util::gettoken(xml, "Compl_Fiscal_Data", 1);
  if (element.empty()) return std::string(xml);
  const std::optional<std::string> key_bytes = hexSetting(kFiscalDataKeySetting, 24);
  const std::optional<std::string> iv_bytes =
      key_bytes ? hexSetting(kFiscalDataIvSetting, 8) : std::nullopt;
  if (!key_bytes || !iv_bytes) return std::string(xml);
  const Wiped key{*key_bytes};
  const Wiped iv{*iv_bytes};

  std::string padded = element;
  padded.append((8 - padded.size() % 8) % 8, ' ');
  const std::string data_cipher = base64FromBytes(tripleDesCbc(key.bytes, iv.bytes, padded));

  const auto cert_path = suitePath(kAuthorityCertificate);
  const X509Ptr cert = cert_path ? readCertificate(*cert_path) : nullptr;
  if (!cert || data_cipher.empty()) return std::string(xml);
  const Wiped wrapped{iv.bytes + key.bytes};
  const std::string key_cipher = encryptPkcs1(X509_get0_pubkey(cert.get()), wrapped.bytes);
  if (key_cipher.empty()) return std::string(xml);

  std::string out(xml);
  const std::size_t at = out.find("<Compl_Fiscal_Data");
  out.replace(at, element.size(), encryptedBlock(base64FromBytes(key_cipher), data_cipher));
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
  std::string out = std::string(path.substr(0, dot)) + "AD.xml";

  const std::string folded = lower(out);
  for (std::size_t i = 0; i + 9 <= folded.size(); ++i) {
    if (isSeparator(folded[i]) && folded.compare(i + 1, 8, "aceptads") == 0 &&
        (i + 9 == folded.size() || isSeparator(folded[i + 9]))) {
      std::size_t last = out.size();
      while (last > 0 && !isSeparator(out[last - 1])) --last;
      return out.substr(0, i) + out.substr(last - 1);
    }
  }
  return out;
}

void xAdenda(std::string_view path, std::string_view observations, std::string_view notes) {
  const auto input = suitePath(path);
  if (!input) return;
  const platform::FileRead in = platform::readWholeFile(*input);
  if (!in.ok()) return;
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
  out += util::gettoken(text, "CFE", 1) + "\n";
  out += "<Adenda>\n";
  out += "<Observaciones>" + latin1ToUtf8(observations) + "</Observaciones>\n";
  out += "<Notas>" + latin1ToUtf8(notes) + "</Notas>\n";
  out += "</Adenda>\n";
  out += "</CFE_Adenda>\n";
  out += "</EnvioCFE_entreEmpresas>";

  // The procedure has no result: a failed write goes unsaid.
  if (const auto output = suitePath(adendaPath(path))) (void)platform::writeWholeFile(*output, out);
}

std::string xGetDigest(std::string_view xml) { return firstValue(xml, "DigestValue"); }

}  // namespace kex::cfe
