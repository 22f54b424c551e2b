#include "cfe/pki/certificate.h"

#include <openssl/crypto.h>

#include <filesystem>

#include "base/latin1.h"
#include "cfe/pki/key_files.h"
#include "cfe/pki/x509_certificate.h"
#include "platform/suite_path.h"
#include "runtime/ui.h"
#include "texts/date_functions.h"
#include "texts/scrambler.h"

namespace kex::cfe {
namespace {

using namespace kex::literals;

// Never destroyed: a static's destructor would run after OpenSSL's exit
// clean-up; the certificate is closed at exit ahead of it instead.
std::unique_ptr<xCryptoUtils>& currentSlot() {
  static auto* const current = [] {
    releaseBeforeOpenSslExit([] { (void)xCrypClose(); });
    return new std::unique_ptr<xCryptoUtils>;
  }();
  return *current;
}

std::string failWith(std::string text) {
  ui::current().message({std::move(text), "KEX", ui::Icon::kExclamation, ui::Buttons::kOk});
  return {};
}

bool endsWithPem(std::string_view path) {
  return path.size() >= 3 && lower(path.substr(path.size() - 3)) == "pem";
}

std::filesystem::path fileOf(std::string_view suite_name) {
  return suitePath(suite_name).value_or(std::filesystem::path());
}

}  // namespace

xCryptoUtils::~xCryptoUtils() {
  OPENSSL_cleanse(_tit.data(), _tit.size());
  releasePrivateKey(privatekey);
}

std::string nowIsoText() { return isoDateString(); }

std::string xCryptoUtils::FindCertificate(std::string_view path, std::string_view password) {
  const X509Ptr cert = readCertificate(fileOf(path));
  const std::string base64 = cert ? certificateBase64(cert.get()) : std::string();
  if (base64.empty()) {
    return failWith("No pudo leerse el Archivo de Certificado '" + std::string(path) + "'");
  }
  const std::string serial = serialDecimal(cert.get());
  if (serial.empty()) {
    return failWith("No pudo leerse el archivo de certificado '" + std::string(path) + "'");
  }
  const std::string issuer = utf8ToLatin1(nameText(X509_get_issuer_name(cert.get())));
  const std::string subject = utf8ToLatin1(nameText(X509_get_subject_name(cert.get())));
  const std::string not_before = timeText(X509_get0_notBefore(cert.get()));
  const std::string not_after = timeText(X509_get0_notAfter(cert.get()));

  // A plain comparison of the texts: the local time is read as if it were UTC.
  const std::string now = nowIsoText();
  if (now < not_before) {
    return failWith(std::string("Este Certificado recién será válido a partir de "_l1) +
                    not_before);
  }
  if (now > not_after) {
    return failWith(std::string("Este Certificado caducó en "_l1) + not_after);
  }

  _base = endsWithPem(path) ? lower(path.substr(0, path.size() - 4)) : lower(trim(path));
  _tit = password.empty() ? _base : xencripta(password);
  if (endsWithPem(path)) {
    privkfile = _base + ".pfx";
    if (!existingSuiteFile(privkfile)) {
      return failWith("No se encuentra Archivo de Clave Privada '" + privkfile + "'");
    }
  }
  std::optional<KeyContainer> container;
  if (!privkfile.empty()) container = readKeyContainer(fileOf(privkfile), _tit);
  if (!container || !container->key) return failWith(std::string("No es válida la contraseña"_l1));

  releasePrivateKey(privatekey);
  privatekey = holdPrivateKey(std::move(container->key));
  _notafter = not_after;
  issuername = latin1ToUtf8(issuer);
  issuerserial = serial;
  x509certificate = base64;
  const std::size_t ruc = subject.find("=RUC");
  _rut = ruc == std::string::npos ? "RUC" : subject.substr(ruc + 1, 15);
  publickey = publicKeyString(X509_get0_pubkey(cert.get()));
  return _rut;
}

xCryptoUtils* currentCertificate() { return currentSlot().get(); }

std::string certificateBase(std::string_view path) {
  std::string base = lower(trim(path));
  if (base.size() >= 4 && base.ends_with(".pem")) base.resize(base.size() - 4);
  return base;
}

std::string xCrypCreate(std::string_view path_in, std::string_view password_in) {
  const std::string path = lower(trim(path_in));
  const std::string password(trim(password_in));
  auto& current = currentSlot();
  std::string ruc;
  if (current && lower(current->_base) == certificateBase(path)) {
    ruc = current->_rut;  // the same certificate: its password is not checked again
  } else {
    current = std::make_unique<xCryptoUtils>();
    ruc = current->FindCertificate(path, password);
  }
  if (ruc.empty()) {
    current.reset();
    return {};
  }
  return current->x509certificate;
}

int xCrypClose() {
  currentSlot().reset();
  return 0;
}

void releaseCertificates() {
  xCrypClose();
  releaseAllPrivateKeys();
}

bool certificateStillValid() {
  xCryptoUtils* cert = currentCertificate();
  if (!cert) return false;
  if (nowIsoText() < cert->_notafter) return true;
  failWith(std::string("Este Certificado caducó en "_l1) + cert->_notafter);
  xCrypClose();
  return false;
}

int xmakecert(std::string_view path_in, std::string_view password) {
  std::string base = lower(trim(path_in));
  if (base.ends_with(".pfx")) base.resize(base.size() - 4);
  if (!existingSuiteFile(base + ".pfx")) return -1;
  // The container opens with the password as given (not scrambled).
  const std::optional<KeyContainer> container = readKeyContainer(fileOf(base + ".pfx"), password);
  if (!container || !container->cert) return 0;
  const auto cer = suitePath(base + ".cer");
  const auto pem = suitePath(base + ".pem");
  if (!cer || !pem || !writeDer(container->cert.get(), *cer)) return 0;
  return derFileToPem(*cer, *pem) ? 1 : 0;
}

}  // namespace kex::cfe
