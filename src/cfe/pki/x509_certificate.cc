/*
 * Reads X.509 certificates through OpenSSL, turns them into the texts a signature carries and
 * writes them back to files. A suite name is first resolved to a path, then readCertificate parses
 * that file, and the resulting object feeds the Base64, serial, name and time functions or
 * writeDer. Functions returning Result or Status hand back the reason of a failure;
 * certificateBase64, serialDecimal and timeText give an empty string instead.
 */
#include "cfe/pki/x509_certificate.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstdio>

#include "cfe/pki/codecs.h"
#include "cfe/pki/crypto_error.h"
#include "platform/file_io.h"
#include "platform/suite_path.h"
#include "platform/whole_file.h"

namespace kex::cfe {

Result<X509Ptr> readCertificate(const std::filesystem::path& file) {
  Result<BioPtr> opened = openFile(file);
  if (!opened) return opened.status();
  BIO* bio = opened->get();
  X509Ptr cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  if (!cert) {
    // The PEM attempt has consumed the BIO and left entries in OpenSSL's error queue. Without the
    // reset, the DER parser would start past the first byte and reject a good DER file.
    ERR_clear_error();
    BIO_reset(bio);
    cert.reset(d2i_X509_bio(bio, nullptr));
  }
  if (!cert) {
    return pkiFailure(FailureKind::kInvalid,
                      "No es un certificado PEM ni DER: " + platform::displayName(file));
  }
  return cert;
}

Result<X509Ptr> readCertificateFile(std::string_view suite_name) {
  const Result<std::filesystem::path> file = existingSuiteFile(suite_name);
  if (!file) return recorded(file.status());
  return readCertificate(*file);
}

std::string certificateBase64(const X509* cert) {
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself, so it must be released with
  // OPENSSL_free.
  const int n = i2d_X509(cert, &der);
  if (n <= 0) return {};
  std::string out = base64FromBytes({reinterpret_cast<char*>(der), static_cast<std::size_t>(n)});
  OPENSSL_free(der);
  return out;
}

std::string serialDecimal(const X509* cert) {
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
  if (!bn) return {};
  char* text = BN_bn2dec(bn);
  std::string out = text ? text : "";
  OPENSSL_free(text);
  BN_free(bn);
  return out;
}

std::string nameText(const X509_NAME* name) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // RFC 2253 order and escaping, with ", " between the parts, and the
  // characters beyond ASCII written as UTF-8 rather than escaped.
  const unsigned long flags =
      (XN_FLAG_RFC2253 & ~XN_FLAG_SEP_MASK & ~ASN1_STRFLGS_ESC_MSB) | XN_FLAG_SEP_CPLUS_SPC;
  X509_NAME_print_ex(bio.get(), name, 0, flags);
  return bioText(bio.get());
}

std::string timeText(const ASN1_TIME* time) {
  struct tm t {};
  // The null check has to come first: ASN1_TIME_to_tm takes a null time as the current time and
  // would yield a plausible but false date.
  if (!time || ASN1_TIME_to_tm(time, &t) != 1) return {};
  char buffer[80];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as "2024-01".
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

namespace {

Status written(const platform::FileWrite& write) {
  if (write.ok()) return {};
  return recorded(Status(FailureKind::kIo, write.failure->reason));
}

}  // namespace

Status writeDer(const X509* cert, const std::filesystem::path& file) {
  unsigned char* der = nullptr;
  const int n = i2d_X509(cert, &der);
  if (n <= 0) return pkiFailure(FailureKind::kInvalid, "No se pudo codificar el certificado");
  const platform::FileWrite write =
      platform::writeWholeFile(file, {reinterpret_cast<char*>(der), static_cast<std::size_t>(n)});
  OPENSSL_free(der);
  return written(write);
}

Status derFileToPem(const std::filesystem::path& der, const std::filesystem::path& pem) {
  Result<BioPtr> in = openFile(der);
  if (!in) return in.status();
  // Only DER is accepted here; unlike readCertificate, there is no second attempt in the other
  // format.
  X509Ptr cert(d2i_X509_bio(in->get(), nullptr));
  if (!cert) {
    return pkiFailure(FailureKind::kInvalid,
                      "No es un certificado DER: " + platform::displayName(der));
  }
  BioPtr out(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(out.get(), cert.get());  // 64-character Base64 lines
  return written(platform::writeWholeFile(pem, bioText(out.get())));
}

}  // namespace kex::cfe
