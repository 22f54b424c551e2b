// X.509 certificates as OpenSSL objects: read from PEM or DER files, the
// texts an XML signature carries of them (DER in Base64, issuer name and
// serial number, validity), and written back as DER or PEM files.
// Failures are recorded for lastError() (crypto_error.h).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "cfe/pki/openssl_handles.h"

namespace kex::cfe {

// A certificate file, PEM or DER; the failure when it cannot be read.
[[nodiscard]] Result<X509Ptr> readCertificate(const std::filesystem::path& file);
// The same for a suite file name (found as platform/suite_path.h finds it).
[[nodiscard]] Result<X509Ptr> readCertificateFile(std::string_view suite_name);
// The certificate's DER in Base64, one line.
std::string certificateBase64(const X509* cert);
// The serial number in decimal digits.
std::string serialDecimal(const X509* cert);
// A distinguished name in LDAP form, most specific first, ", " between the
// parts (as the authority's documents write it), UTF-8.
std::string nameText(const X509_NAME* name);
// A validity bound as "YYYY-MM-DDTHH:MM:SSZ" (UTC); "" when unreadable.
std::string timeText(const ASN1_TIME* time);

// Writes the certificate as DER, and a DER file as PEM ("CERTIFICATE",
// 64-character lines); the failure is recorded too.
[[nodiscard]] Status writeDer(const X509* cert, const std::filesystem::path& file);
[[nodiscard]] Status derFileToPem(const std::filesystem::path& der,
                                  const std::filesystem::path& pem);

}  // namespace kex::cfe
