#include "cfe/pki/certificate.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <utility>

#include "base/latin1.h"
#include "cfe/pki/crypto_error.h"
#include "cfe/pki/key_files.h"
#include "cfe/pki/x509_certificate.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/suite_path.h"
#include "runtime/failure_report.h"
#include "runtime/ui.h"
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

// Shows the message in a box and keeps it, with the cause behind it when
// there is one, as the last error.
std::string failWith(std::string text, const Status& cause = {}) {
  ui::current().message({text, "KEX", ui::Icon::kExclamation, ui::Buttons::kOk});
  keepLastError(cause.ok() ? text : text + ": " + cause.reason());
  return {};
}

bool endsWithPem(std::string_view path) {
  return path.size() >= 3 && lower(path.substr(path.size() - 3)) == "pem";
}

// The folder part of a suite file name ("" or up to its last "\" or "/")
// and the name after it.
std::pair<std::string_view, std::string_view> splitFolder(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/");
  if (cut == std::string_view::npos) return {{}, name};
  return {name.substr(0, cut + 1), name.substr(cut + 1)};
}

}  // namespace

xCryptoUtils::~xCryptoUtils() {
  OPENSSL_cleanse(_tit.data(), _tit.size());
  releasePrivateKey(privatekey);
}

std::string utcNowText() {
  // The certificate's times are UTC (RFC 5280): the present instant is
  // written in UTC too, in their form, so that the two texts sort as the
  // instants do whatever the local time zone.
  const std::tm t = platform::utcTime(platform::now());
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

std::string xCryptoUtils::FindCertificate(std::string_view path, std::string_view password) {
  Result<X509Ptr> read = readCertificateFile(path);
  const X509Ptr cert = read ? std::move(read).value() : nullptr;
  const std::string base64 = cert ? certificateBase64(cert.get()) : std::string();
  if (base64.empty()) {
    return failWith("No pudo leerse el Archivo de Certificado '" + std::string(path) + "'",
                    read.status());
  }
  const std::string serial = serialDecimal(cert.get());
  if (serial.empty()) {
    return failWith("No pudo leerse el archivo de certificado '" + std::string(path) + "'");
  }
  const std::string issuer = utf8ToLatin1(nameText(X509_get_issuer_name(cert.get())));
  const std::string subject = utf8ToLatin1(nameText(X509_get_subject_name(cert.get())));
  const std::string not_before = timeText(X509_get0_notBefore(cert.get()));
  const std::string not_after = timeText(X509_get0_notAfter(cert.get()));

  // Both texts are UTC in one form: a plain comparison orders the instants.
  const std::string now = utcNowText();
  if (now < not_before) {
    return failWith(std::string("Este Certificado recién será válido a partir de "_l1) +
                    not_before);
  }
  if (now > not_after) {
    return failWith(std::string("Este Certificado caducó en "_l1) + not_after);
  }

  // The base name in lower case serves to compare certificates and, for an
  // empty password, as the container's password; the files themselves are
  // opened by the names as given, found without regard to case.
  _base = endsWithPem(path) ? lower(path.substr(0, path.size() - 4)) : lower(trim(path));
  _tit = password.empty() ? _base : xencripta(password);
  Status no_container(FailureKind::kNotFound,
                      "el nombre del certificado no termina en pem: no tiene archivo .pfx");
  Result<KeyContainer> container = no_container;
  if (endsWithPem(path)) {
    privkfile = std::string(path.substr(0, path.size() - 4)) + ".pfx";
    const Result<std::filesystem::path> file = existingSuiteFile(privkfile);
    if (!file) {
      return failWith("No se encuentra Archivo de Clave Privada '" + privkfile + "'",
                      file.status());
    }
    container = readKeyContainer(*file, _tit);
  }
  if (!container) {
    return failWith(std::string("No es válida la contraseña"_l1), container.status());
  }

  releasePrivateKey(privatekey);
  privatekey = holdPrivateKey(std::move(container->key));
  _notafter = not_after;
  issuername = latin1ToUtf8(issuer);
  issuerserial = serial;
  x509certificate = base64;
  const std::size_t ruc = subject.find("=RUC");
  _rut = ruc == std::string::npos ? "RUC" : subject.substr(ruc + 1, 15);
  const Result<std::string> public_key = publicKeyString(X509_get0_pubkey(cert.get()));
  publickey = public_key ? *public_key : std::string();
  return _rut;
}

xCryptoUtils* currentCertificate() { return currentSlot().get(); }

std::string certificateBase(std::string_view path) {
  std::string base = lower(trim(path));
  if (base.size() >= 4 && base.ends_with(".pem")) base.resize(base.size() - 4);
  return base;
}

std::string xCrypCreate(std::string_view path_in, std::string_view password_in) {
  // Trimmed, not lower-cased: the base names are compared in lower case,
  // the files opened by the names as given.
  const std::string path(trim(path_in));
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
  if (utcNowText() < cert->_notafter) return true;
  failWith(std::string("Este Certificado caducó en "_l1) + cert->_notafter);
  xCrypClose();
  return false;
}

int xmakecert(std::string_view path_in, std::string_view password) {
  std::string given(trim(path_in));
  if (lower(given).ends_with(".pfx")) given.resize(given.size() - 4);
  const Result<std::filesystem::path> pfx = existingSuiteFile(given + ".pfx");
  if (!pfx) {
    reportFailure(recorded(pfx.status()));
    return -1;
  }
  const Status made = writeCertificateFiles(*pfx, given, password);
  reportFailure(made);
  return made.ok() ? 1 : 0;
}

Status writeCertificateFiles(const std::filesystem::path& pfx, std::string_view base,
                             std::string_view password) {
  // The container opens with the password as given (not scrambled).
  const Result<KeyContainer> container = readKeyContainer(pfx, password);
  if (!container) return container.status();
  if (!container->cert) {
    return recorded(
        Status(FailureKind::kInvalid,
               "El contenedor de claves " + platform::displayName(pfx) + " no tiene certificado"));
  }
  // Beside the container, named by its base name in lower case; a file of
  // that name in another case is the one replaced.
  const auto [folder, name] = splitFolder(base);
  const std::string lower_base = std::string(folder) + lower(name);
  const Result<std::filesystem::path> cer = diskPath(lower_base + ".cer");
  const Result<std::filesystem::path> pem = diskPath(lower_base + ".pem");
  if (!cer) return recorded(cer.status());
  if (!pem) return recorded(pem.status());
  if (Status der = writeDer(container->cert.get(), *cer); !der.ok()) return der;
  return derFileToPem(*cer, *pem);
}

}  // namespace kex::cfe
