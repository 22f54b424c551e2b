// The company's certificate: the certificate object `xCryptoUtils`, loaded
// from the pair of files "<base>.pem" (the certificate) and "<base>.pfx"
// (the PKCS#12 container with its private key), and the one process-wide
// current certificate that signing and the web-service calls use.
//
// Texts are Latin-1, except `issuername`, which holds UTF-8 bytes as the
// signatures carry it. Every failure shows its message in a box titled
// "KEX", keeps it with its cause as the last error (xLastError) and leaves
// no current certificate; nothing here throws. The files are opened by
// their names as given, found without regard to case
// (platform/suite_path.h); names are lower-cased only to be compared.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "cfe/pki/key_strings.h"

namespace kex::cfe {

class xCryptoUtils {
 public:
  xCryptoUtils() = default;
  xCryptoUtils(const xCryptoUtils&) = delete;
  xCryptoUtils& operator=(const xCryptoUtils&) = delete;
  // Wipes the password and releases the private key.
  ~xCryptoUtils();

  // Loads the certificate and its key; the RUC text on success, "" after a
  // message otherwise.
  std::string FindCertificate(std::string_view path, std::string_view password);

  // The private key behind `privatekey` (nullptr before FindCertificate).
  EVP_PKEY* privateKey() const { return heldPrivateKey(privatekey); }

  bool includebase64cert = false;
  std::string issuername;       // issuer, LDAP form, UTF-8
  std::string issuerserial;     // serial number, decimal
  std::string x509certificate;  // DER, Base64 in one line
  std::string publickey;        // key string of the public key
  std::string privkfile;        // the key container's path
  std::string privatekey;       // key string (a handle) of the private key
  std::string _tit;             // the container's password
  std::string _rut;             // "RUC" and the 12 characters after it, or "RUC"
  std::string _base;            // the path in lower case without ".pem"
  std::string _notafter;        // end of validity, "YYYY-MM-DDTHH:MM:SSZ"
};

// The current certificate, or nullptr.
xCryptoUtils* currentCertificate();
// Loads (or reuses, for the same base name) the current certificate; its
// Base64 text when ready, else "".
std::string xCrypCreate(std::string_view path, std::string_view password);
// Drops the current certificate; 0.
int xCrypClose();
// The certificate half of xBye: the current certificate and every private
// key held for a key string are released (their memory wiped).
void releaseCertificates();
// The certificate path's base name: lower case, without a final ".pem".
std::string certificateBase(std::string_view path);

// The guard before every signature and call: true while the present
// instant (UTC) is before the certificate's end of validity; otherwise shows
// "Este Certificado caducó en " + end, closes the certificate and gives
// false. False without a current certificate.
bool certificateStillValid();

// Derives "<base>.cer" (DER) and "<base>.pem" (PEM) from "<base>.pfx";
// -1 when the container does not exist, 0 when it cannot be opened or a
// file cannot be written (the reason reported), 1 when both files were
// written. The container is found without regard to case; the two files
// are written beside it, named by its base name in lower case.
int xmakecert(std::string_view path, std::string_view password);
// xmakecert's work on a container found at `pfx`, `base` the suite name it
// was given by without ".pfx".
[[nodiscard]] Status writeCertificateFiles(const std::filesystem::path& pfx, std::string_view base,
                                           std::string_view password);

// The present instant in UTC as the certificate's times are written
// ("YYYY-MM-DDTHH:MM:SSZ"), the form the validity checks compare.
std::string utcNowText();

}  // namespace kex::cfe
