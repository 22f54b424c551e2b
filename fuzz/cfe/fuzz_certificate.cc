// Any bytes as a certificate file (PEM or DER), read as FindCertificate and
// xmakecert read it: a file refused says why; a certificate read gives its
// DER in Base64 (which reads back as the same certificate), a serial number
// in decimal digits, names and validity bounds, and writes out as DER and
// PEM files that read back too.
#include <openssl/x509.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/latin1.h"
#include "cfe/pki/codecs.h"
#include "cfe/pki/x509_certificate.h"

namespace {

std::filesystem::path file(const char* extension) {
  return std::filesystem::temp_directory_path() /
         ("fuzz_certificate_" + std::to_string(::getpid()) + extension);
}

bool digits(const std::string& text) {
  if (text.empty()) return false;
  const std::size_t from = text[0] == '-' ? 1 : 0;  // DER allows a negative serial
  return from < text.size() && text.find_first_not_of("0123456789", from) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = file(".in");
  std::ofstream(input, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  kex::Result<kex::cfe::X509Ptr> read = kex::cfe::readCertificate(input);
  if (!read) {
    if (read.status().reason().empty()) std::abort();
    return 0;
  }
  const X509* cert = read->get();
  const std::string base64 = kex::cfe::certificateBase64(cert);
  const auto der_file = file(".cer");
  std::ofstream(der_file, std::ios::binary | std::ios::trunc) << kex::cfe::bytesFromBase64(base64);
  const kex::Result<kex::cfe::X509Ptr> again = kex::cfe::readCertificate(der_file);
  if (!again || kex::cfe::certificateBase64(again->get()) != base64) std::abort();
  if (!digits(kex::cfe::serialDecimal(cert))) std::abort();
  // The names as the certificate object keeps them: Latin-1 for the RUC,
  // UTF-8 for the signature's issuer.
  const std::string subject = kex::utf8ToLatin1(kex::cfe::nameText(X509_get_subject_name(cert)));
  const std::size_t ruc = subject.find("=RUC");
  if (ruc != std::string::npos) (void)subject.substr(ruc + 1, 15);
  (void)kex::latin1ToUtf8(kex::utf8ToLatin1(kex::cfe::nameText(X509_get_issuer_name(cert))));
  for (const ASN1_TIME* t : {X509_get0_notBefore(cert), X509_get0_notAfter(cert)}) {
    const std::string text = kex::cfe::timeText(t);
    if (!text.empty() && text.size() < 20) std::abort();
  }
  const auto pem_file = file(".pem");
  if (kex::cfe::writeDer(cert, der_file).ok() && kex::cfe::derFileToPem(der_file, pem_file).ok()) {
    if (!kex::cfe::readCertificate(pem_file)) std::abort();
  }
  return 0;
}
